#include "output/gallerypage.h"

#include "output/gallerypageparts.h"
#include "output/mappage.h"
#include "picture/pictureformats.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace {

// Every character that could end an attribute value or start markup is escaped, so names
// and captions can hold anything.
QString escaped(const QString &text)
{
    return htmlAttribute(text).replace(u'\'', QStringLiteral("&#39;"));
}

// A name as one URL path segment: UTF-8, everything but letters, digits and "-._~"
// percent-encoded, so "#", "?", "%", ":" and blanks keep their meaning as part of the name.
QString encodedSegment(const QString &name)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

QString encodedSegments(const QStringList &segments)
{
    QStringList out;
    out.reserve(segments.size());
    for (const QString &segment : segments)
        out.append(encodedSegment(segment));
    return out.join(u'/');
}

// A share of the sheet's side, as the page places links: fixed decimals, so the bytes do not
// depend on the locale or on how a number happens to print shortest.
QString percentOf(qint64 part, int whole)
{
    return QString::number(whole > 0 ? 100.0 * double(part) / whole : 0.0, 'f', 4) + u'%';
}

QString pageLinks(const GalleryPage &page)
{
    if (page.previousPage.isEmpty() && page.nextPage.isEmpty())
        return {};
    QString nav = QStringLiteral("<nav class=\"pages\">");
    // An empty span keeps "Next page" at the right on the first page of a series.
    nav += page.previousPage.isEmpty()
        ? QStringLiteral("<span></span>")
        : QStringLiteral("<a rel=\"prev\" href=\"%1\">&#8592; Previous page</a>")
              .arg(escaped(encodedSegment(page.previousPage)));
    if (!page.nextPage.isEmpty())
        nav += QStringLiteral("<a rel=\"next\" href=\"%1\">Next page &#8594;</a>")
                   .arg(escaped(encodedSegment(page.nextPage)));
    return nav + QStringLiteral("</nav>\n");
}

QString treeLinks(const TreeLinks &tree)
{
    QString nav = QStringLiteral("<nav class=\"pages\">");
    nav += tree.previous.isEmpty()
        ? QStringLiteral("<span></span>")
        : QStringLiteral("<a rel=\"prev\" href=\"%1\">&#8592; %2</a>")
              .arg(escaped(tree.previous), escaped(tree.previousName));
    nav += QStringLiteral("<a rel=\"up\" href=\"%1\">Index</a>").arg(escaped(tree.index));
    nav += tree.next.isEmpty() ? QStringLiteral("<span></span>")
                               : QStringLiteral("<a rel=\"next\" href=\"%1\">%2 &#8594;</a>")
                                     .arg(escaped(tree.next), escaped(tree.nextName));
    return nav + QStringLiteral("</nav>\n");
}

// The cells leave the sheet for a grid once its thumbnails would show under this many CSS
// pixels, but a phone always gets the grid and a desktop's window the sheet.
constexpr int SmallestThumbnail = 100;
constexpr int NarrowWidthLeast = 600;
constexpr int NarrowWidthMost = 1000;

int narrowWidth(const GalleryPage &page)
{
    int side = 0;
    for (const GalleryArea &area : page.areas)
        side = std::max({ side, area.rect.width(), area.rect.height() });
    if (side <= 0)
        return NarrowWidthLeast;
    const qint64 width = (qint64(page.sheetSize.width()) * SmallestThumbnail + side - 1) / side;
    return int(std::clamp<qint64>(width, NarrowWidthLeast, NarrowWidthMost));
}

// The thumbnail's part of the sheet image as the background of a box of its proportions,
// fitted in a square frame. A background position in percent lines up that share of the image
// with the same share of the box, hence the sheet's size less the thumbnail's.
QString sprite(const QRect &r, QSize sheetSize)
{
    if (r.width() <= 0 || r.height() <= 0)
        return {};
    const int side = std::max(r.width(), r.height());
    return QStringLiteral("<span class=\"sprite\" style=\"width:%1;aspect-ratio:%2/%3;"
                          "background-size:%4 %5;background-position:%6 %7\"></span>")
        .arg(percentOf(r.width(), side), QString::number(r.width()), QString::number(r.height()),
            percentOf(sheetSize.width(), r.width()), percentOf(sheetSize.height(), r.height()),
            percentOf(r.left(), sheetSize.width() - r.width()),
            percentOf(r.top(), sheetSize.height() - r.height()));
}

QString cell(const GalleryArea &area, QSize sheetSize)
{
    const QRect &r = area.rect;
    const QString number = QString::number(area.number);
    return QStringLiteral("<div class=\"cell\" style=\"--left:%1;--top:%2;--width:%3;--height:%4\">"
                          "<a href=\"%5\"%6 title=\"%7\" aria-label=\"%7\">")
               .arg(percentOf(r.left(), sheetSize.width()), percentOf(r.top(), sheetSize.height()),
                   percentOf(r.width(), sheetSize.width()),
                   percentOf(r.height(), sheetSize.height()), escaped(area.link),
                   area.clip ? QStringLiteral(" data-clip") : QString(), escaped(area.title))
        + QStringLiteral("<span class=\"frame\">%1</span><span class=\"label\">"
                         "<span class=\"number\">%2</span><span class=\"caption\">%3</span>"
                         "</span></a>")
              .arg(sprite(r, sheetSize), number, escaped(area.title))
        + QStringLiteral("<button type=\"button\" class=\"pick\" aria-pressed=\"false\" "
                         "aria-label=\"Pick %1\" data-number=\"%1\" data-name=\"%2\">"
                         "<span>&#10003;</span></button></div>\n")
              .arg(number, escaped(area.name));
}

} // namespace

QString galleryLink(const QString &pageFolder, const QString &fileName)
{
    if (!fileName.startsWith(u'/'))
        return encodedSegments(fileName.split(u'/'));
    const QStringList from = QDir::cleanPath(pageFolder).split(u'/', Qt::SkipEmptyParts);
    const QStringList to = QDir::cleanPath(fileName).split(u'/', Qt::SkipEmptyParts);
    qsizetype shared = 0;
    // The last segment of to is the file's name, never a shared folder.
    while (shared < from.size() && shared + 1 < to.size() && from.at(shared) == to.at(shared))
        ++shared;
    // Nothing shared but the root: an absolute link says more than a climb to the root.
    if (shared == 0)
        return QStringLiteral("file:///") + encodedSegments(to);
    return QStringLiteral("../").repeated(from.size() - shared) + encodedSegments(to.mid(shared));
}

GalleryPage galleryPageFor(const QString &imagePath, QSize sheetSize, const MapAreas &mapAreas)
{
    const QFileInfo image(imagePath);
    GalleryPage page;
    page.sheetFileName = image.fileName();
    page.sheetSize = sheetSize;
    for (qsizetype index = 0; index < mapAreas.size(); ++index) {
        const MapArea &rec = mapAreas[index];
        if (rec.fileName.isEmpty())
            continue;
        const QString name = rec.fileName.mid(rec.fileName.lastIndexOf(u'/') + 1);
        page.areas.append({ QRect(rec.left, rec.top, rec.width, rec.height),
            galleryLink(image.absolutePath(), rec.fileName) + timeFragment(rec),
            rec.caption.isEmpty() ? name : rec.caption, isVideoPath(rec.fileName),
            rec.number > 0 ? int(rec.number) : int(index + 1), name });
    }
    return page;
}

QByteArray galleryPageBytes(const GalleryPage &page)
{
    const int width = page.sheetSize.width();
    const int height = page.sheetSize.height();
    QString html = QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n"
                                  "<meta charset=\"utf-8\">\n"
                                  "<meta name=\"viewport\" content=\"width=device-width, "
                                  "initial-scale=1\">\n"
                                  "<title>Created by Vistrel</title>\n<style>\n");
    const bool clips = std::any_of(page.areas.cbegin(), page.areas.cend(),
        [](const GalleryArea &area) { return area.clip; });
    const QString sheetUrl = escaped(encodedSegment(page.sheetFileName));
    const QString hidpiUrl = page.hidpiSheetFileName.isEmpty()
        ? QString()
        : escaped(encodedSegment(page.hidpiSheetFileName));
    html += galleryStyle(width, narrowWidth(page), sheetUrl, hidpiUrl, clips);
    html += QStringLiteral("</style>\n</head>\n<body>\n");
    if (page.tree)
        html += treeLinks(*page.tree);
    html += pageLinks(page);
    html += galleryPicksBar();
    html += QStringLiteral("<div class=\"sheet\">\n<img src=\"%1\" width=\"%2\" height=\"%3\" "
                           "alt=\"Index sheet\"%4>\n")
                .arg(sheetUrl, QString::number(width), QString::number(height),
                    hidpiUrl.isEmpty()
                        ? QString()
                        : QStringLiteral(" srcset=\"%1 1x, %2 2x\"").arg(sheetUrl, hidpiUrl));
    for (const GalleryArea &area : page.areas)
        html += cell(area, page.sheetSize);
    html += QStringLiteral("</div>\n");
    html += galleryViewer(clips);
    html += galleryScript(clips);
    if (!page.manifest.isEmpty())
        html += QString::fromUtf8(GalleryManifestStart)
            + QString::fromUtf8(page.manifest).replace(QLatin1String("</"), QLatin1String("<\\/"))
            + QStringLiteral("\n</script>\n");
    html += QStringLiteral("</body>\n</html>\n");
    return html.toUtf8();
}
