/*
 * Builds the HTML page that lays an image map over a sheet, so that a click on a cell opens its
 * picture in a pop-up window. mapPageBytes joins the items in a fixed order: head, image, series
 * and tree lines if given, then an area a cell, and encodes the text last. Link text is escaped
 * from the inside out, as a URL, then as a JavaScript string, then as HTML, because the browser
 * undoes these in the opposite order. The path functions work on strings alone and share no state.
 */
#include "output/mappage.h"

#include "platform/filewrite.h"

#include <QDir>
#include <QFileInfo>
#include <QStringConverter>
#include <QStringList>

namespace {

// The separator inside items 1, 2 and the last is a lone CR; every item ends with CR LF.
constexpr QChar InnerBreak = u'\r';
const QString ItemEnd = QStringLiteral("\r\n");

const QStringList HeadBlock = {
    QStringLiteral("<!DOCTYPE html>"),
    QStringLiteral("<html>"),
    QStringLiteral("<head>"),
    QString(),
    QStringLiteral("<title>Created by Vistrel</title>"),
    QString(),
    QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"),
    QString(),
    QStringLiteral("<script language=\"javascript\" type=\"text/javascript\">"),
    QStringLiteral("function NewWindow(myref,w,h){"),
    QStringLiteral("LeftOffset=(screen.width)?(screen.width-w)/2:100;"
                   "TopOffset=(screen.height)?(screen.height-h)/2:100;"),
    QStringLiteral("settings='width='+w+',height='+h+',top='+TopOffset+',left='+LeftOffset+'"
                   ",scrollbars=no,location=no,status=no,menubar=no,toolbar=no,resizable=yes';"),
    QStringLiteral("return window.open(myref,'mywin',settings).focus();}"),
    QStringLiteral("</script>"),
};

// A line break would end the JavaScript string as well, but the link passed in has been through
// urlSafe, which encodes controls.
QString javaScriptSingleQuoted(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\' || c == u'\'')
            out += u'\\';
        out += c;
    }
    return out;
}

// Holds for ASCII only, where one code unit is one UTF-8 byte: a tab gives "%09" and "#" gives
// "%23". Qt fills the "%1" and leaves the "%" before it.
QString percentByte(char16_t c)
{
    return QStringLiteral("%%1").arg(int(c), 2, 16, QLatin1Char('0')).toUpper();
}

// A file name may hold anything but "/" and NUL; in a URL, "%", "#" and "?" start an escape,
// the fragment and the query, a backslash counts as "/", and controls are dropped, so these
// are encoded. Blanks and every other character stay as they are.
QString urlSafe(const QString &path)
{
    QString out;
    out.reserve(path.size());
    for (const QChar c : path) {
        const char16_t u = c.unicode();
        if (u == u'%' || u == u'#' || u == u'?' || u == u'\\' || u < 0x20 || u == 0x7f)
            out += percentByte(u);
        else
            out += c;
    }
    // The URL parser trims blanks at both ends: the trailing ones are encoded, a leading one
    // is kept behind "./". A ":" in the first segment would make that segment read as a scheme.
    qsizetype end = out.size();
    // Only the run at the end is encoded: "a b" with two blanks after it becomes "a b%20%20", its
    // inner blank kept.
    while (end > 0 && out.at(end - 1) == u' ')
        --end;
    if (end < out.size())
        out = out.left(end) + QStringLiteral("%20").repeated(out.size() - end);
    // "12:30.jpg" becomes "./12:30.jpg", while "a/12:30.jpg" stays, as its first segment is just
    // "a".
    const QString first = out.section(u'/', 0, 0);
    if (first.contains(u':') || out.startsWith(u' '))
        out.prepend(QStringLiteral("./"));
    return out;
}

// The coordinates are left, top, right and bottom, so a cell of 160 by 120 at 10,20 gives
// "10,20,170,140". With a caption, title holds more than one value: it closes the title attribute
// and opens alt, whose closing quote is the template's. One arg call fills all the places
// together, so that a "%25" in a link is not taken for a place.
QString areaLine(const MapArea &rec, const QString &sheetFolder)
{
    const QString link = mapLink(sheetFolder, rec.fileName) + timeFragment(rec);
    // With captions, the caption names the area for tool tips and screen readers.
    const QString title = rec.caption.isEmpty()
        ? htmlAttribute(link)
        : htmlAttribute(rec.caption) + QStringLiteral("\" alt=\"") + htmlAttribute(rec.caption);
    // 64-bit sums: a corrupt element must not overflow into a wrong number.
    return QStringLiteral("<area shape=\"rect\" coords=\"%1,%2,%3,%4\" title=\"%5\" "
                          "onclick=\"NewWindow('%6','%7','%8')\"/>")
        .arg(QString::number(rec.left), QString::number(rec.top),
            QString::number(qint64(rec.left) + rec.width),
            QString::number(qint64(rec.top) + rec.height), title,
            htmlAttribute(javaScriptSingleQuoted(link)), QString::number(rec.popupWidth),
            QString::number(rec.popupHeight));
}

// "Previous" and "Next" to the neighbouring pages, and where this sheet stands, placed under
// the sheet, which the page positions absolutely.
QString seriesLine(const QString &imagePath, const SeriesLinks &links)
{
    // The pages of a series share a folder, so the file name alone is the link. text is HTML
    // already and must not be escaped again.
    const auto pageLink = [&](int sheetIndex, const QString &text) {
        const QString page = seriesPageName(imagePath, links, sheetIndex);
        return QStringLiteral("<a href=\"%1\">%2</a>").arg(htmlAttribute(urlSafe(page)), text);
    };
    QStringList parts;
    if (links.sheetIndex > 0)
        parts.append(pageLink(links.sheetIndex - 1, QStringLiteral("&lt; Previous")));
    parts.append(QStringLiteral("Sheet %1 of %2").arg(links.sheetIndex + 1).arg(links.sheetCount));
    if (links.sheetIndex + 1 < links.sheetCount)
        parts.append(pageLink(links.sheetIndex + 1, QStringLiteral("Next &gt;")));
    // The height goes in before the parts: they may hold escapes such as "%20", which a later arg
    // could take for a place to fill.
    return QStringLiteral("<div style=\"position:absolute;left:0;right:0;top:%1px;"
                          "text-align:center\">%2</div>")
        .arg(links.sheetHeight)
        .arg(parts.join(QStringLiteral(" | ")));
}

// "Index", and the folders before and after, under the sheet (and its series line).
QString treeLine(const TreeLinks &tree, int top)
{
    // These links are percent-encoded already. Passing them through urlSafe would turn "%20" into
    // "%2520".
    QStringList parts;
    if (!tree.previous.isEmpty())
        parts.append(QStringLiteral("<a href=\"%1\">&lt; %2</a>")
                         .arg(htmlAttribute(tree.previous), htmlAttribute(tree.previousName)));
    parts.append(QStringLiteral("<a href=\"%1\">Index</a>").arg(htmlAttribute(tree.index)));
    if (!tree.next.isEmpty())
        parts.append(QStringLiteral("<a href=\"%1\">%2 &gt;</a>")
                         .arg(htmlAttribute(tree.next), htmlAttribute(tree.nextName)));
    return QStringLiteral("<div style=\"position:absolute;left:0;right:0;top:%1px;"
                          "text-align:center\">%2</div>")
        .arg(top)
        .arg(parts.join(QStringLiteral(" | ")));
}

} // namespace

// Each character is looked at once, so the "&" of an entity just written is not escaped again.
// Single quotes pass unchanged, which is why the value must stand in double quotes.
QString htmlAttribute(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Goes back to the series' path and on from there: for "shots-2.png" with links.sheetIndex 1,
// taking off "-2" gives "shots.png", and sheetIndex 2 then leads to "shots-3.png" and
// "shots-3_index.html".
QString seriesPageName(const QString &imagePath, const SeriesLinks &links, int sheetIndex)
{
    // The series' own name: imagePath without this sheet's "-N".
    QString seriesPath = imagePath;
    // The first sheet carries no suffix, so a "-1" at the end of its name is part of the name and
    // stays.
    if (links.sheetIndex > 0) {
        const QString suffix = QStringLiteral("-%1").arg(links.sheetIndex + 1);
        const qsizetype nameStart = imagePath.lastIndexOf(u'/') + 1;
        const qsizetype dot = imagePath.lastIndexOf(u'.');
        const qsizetype end = dot >= nameStart ? dot : imagePath.size();
        if (imagePath.left(end).endsWith(suffix))
            seriesPath.remove(end - suffix.size(), suffix.size());
    }
    return QFileInfo(mapPagePath(seriesSheetPath(seriesPath, sheetIndex))).fileName();
}

QString seriesSheetPath(const QString &imagePath, int sheetIndex)
{
    if (sheetIndex == 0)
        return imagePath;
    // A dot before nameStart belongs to a folder, not to an extension: "/a.b/sheet" becomes
    // "/a.b/sheet-2". With no "/" at all, nameStart is 0.
    const qsizetype nameStart = imagePath.lastIndexOf(u'/') + 1;
    const qsizetype dot = imagePath.lastIndexOf(u'.');
    const qsizetype end = dot >= nameStart ? dot : imagePath.size();
    return imagePath.left(end) + QStringLiteral("-%1").arg(sheetIndex + 1) + imagePath.mid(end);
}

QString hidpiSheetPath(const QString &sheetPath)
{
    const qsizetype nameStart = sheetPath.lastIndexOf(u'/') + 1;
    const qsizetype dot = sheetPath.lastIndexOf(u'.');
    const qsizetype end = dot >= nameStart ? dot : sheetPath.size();
    const QString extension = sheetPath.mid(end);
    return sheetPath.left(end) + QStringLiteral("@2x")
        + (extension.compare(QLatin1String(".png"), Qt::CaseInsensitive) == 0
                ? QStringLiteral(".jpg")
                : extension);
}

// Sheets that differ only in their extension share one page: "shots.png" and "shots.jpg" both give
// "shots_index.html".
QString mapPagePath(const QString &imagePath)
{
    const qsizetype nameStart = imagePath.lastIndexOf(u'/') + 1;
    const qsizetype dot = imagePath.lastIndexOf(u'.');
    const QString stem = dot >= nameStart ? imagePath.left(dot) : imagePath;
    return stem + QStringLiteral("_index.html");
}

QString timeFragment(const MapArea &area)
{
    if (area.frameTime < 0)
        return {};
    // From milliseconds to seconds: 12500 gives "12.500", cut to "12.5". For 10000 the loop stops
    // at the point, so "10.000" ends as "10" and keeps the zero before it.
    QString seconds = QString::number(double(area.frameTime) / 1000, 'f', 3);
    while (seconds.endsWith(u'0'))
        seconds.chop(1);
    if (seconds.endsWith(u'.'))
        seconds.chop(1);
    return QStringLiteral("#t=") + seconds;
}

QString mapLink(const QString &sheetFolder, const QString &fileName)
{
    if (!fileName.startsWith(u'/'))
        return urlSafe(fileName);
    // Textual clean-up matches how the browser resolves "." and ".." in the link.
    const QStringList from = QDir::cleanPath(sheetFolder).split(u'/', Qt::SkipEmptyParts);
    QStringList to = QDir::cleanPath(fileName).split(u'/', Qt::SkipEmptyParts);
    // The file's name is taken off first, so that only folders are compared with the sheet's
    // folder.
    const QString name = to.isEmpty() ? QString() : to.takeLast();
    qsizetype shared = 0;
    while (shared < from.size() && shared < to.size() && from.at(shared) == to.at(shared))
        ++shared;
    // One step up for each folder of the sheet that is not shared, then down to the picture: from
    // "/a/b" to "/a/c/x.jpg" one folder is shared, which gives "../c/x.jpg".
    QString link = QStringLiteral("../").repeated(from.size() - shared);
    for (qsizetype i = shared; i < to.size(); ++i)
        link += to.at(i) + u'/';
    return urlSafe(link + name);
}

QByteArray mapPageBytes(const QString &imagePath, int sheetWidth, const MapAreas &mapAreas,
    const std::optional<SeriesLinks> &links, const std::optional<TreeLinks> &tree,
    int sheetHeight)
{
    const QFileInfo image(imagePath);
    const QString sheetFolder = image.absolutePath();

    QString page = HeadBlock.join(InnerBreak) + ItemEnd;
    // Half the width as a negative margin centres an image whose left edge is at 50%.
    page += QStringLiteral("<style type=\"text/css\">img {position:absolute;left:50%;"
                           "margin-left:-%1px;top:-10px } </style>")
                .arg(sheetWidth / 2)
        + InnerBreak + QStringLiteral("</head>") + InnerBreak + QStringLiteral("<body>") + ItemEnd;
    page += QStringLiteral("<div style=\"text-align: center\"><img src=\"%1\" width=\"%2\"  "
                           "alt=\"Vistrel\" usemap=\"#magic\" border=\"0\" /></div>")
                .arg(htmlAttribute(urlSafe(image.fileName())), QString::number(sheetWidth))
        + ItemEnd;
    if (links)
        page += seriesLine(imagePath, *links) + ItemEnd;
    // The series line is placed by the height in links, this one by the sheetHeight argument. With
    // 600 in both, the lines start at 600 and 624.
    if (tree)
        page += treeLine(*tree, sheetHeight + (links ? 24 : 0)) + ItemEnd;
    page += ItemEnd;
    page += QStringLiteral("<map id=\"magic\" name=\"magic\">") + ItemEnd;
    for (const MapArea &area : mapAreas)
        page += areaLine(area, sheetFolder) + ItemEnd;
    page += QStringLiteral("</map>") + InnerBreak + QStringLiteral("</body>") + InnerBreak
        + QStringLiteral("</html>") + ItemEnd;

    // Browsers put the byte-order mark before the charset in the head's meta element, so the mark
    // must stay for the page to be read as UTF-16.
    QStringEncoder toUtf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return toUtf16.encode(page);
}

QString writeMapPage(const QString &imagePath, int sheetWidth, const MapAreas &mapAreas)
{
    // Without series and tree links no line is placed under the sheet, so the sheet height can
    // keep its default of 0.
    const QString pagePath = QFileInfo(mapPagePath(imagePath)).absoluteFilePath();
    writeFileAtomically(pagePath, mapPageBytes(imagePath, sheetWidth, mapAreas));
    return pagePath;
}
