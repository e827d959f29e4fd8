#include "output/gallerypage.h"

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

const QString Style = QStringLiteral(R"(html,body{margin:0;padding:0;background:#fff;color:#222}
body{font-family:sans-serif}
.pages{display:flex;justify-content:space-between;gap:1em;padding:.5em 1em}
.sheet{position:relative;max-width:%1px;margin:0 auto}
.sheet img{display:block;width:100%;height:auto}
.sheet a{position:absolute;display:block}
.sheet a:hover,.sheet a:focus-visible{outline:3px solid #1a73e8;outline-offset:-3px}
.viewer{position:fixed;inset:0;z-index:1;display:flex;align-items:center;justify-content:center;background:rgba(0,0,0,.92);color:#fff}
.viewer[hidden]{display:none}
.viewer figure{margin:0;display:flex;flex-direction:column;align-items:center;max-width:100%;max-height:100%}
.viewer img{display:block;max-width:100vw;max-height:calc(100vh - 3.5em);object-fit:contain}
.viewer figcaption{padding:.5em 4em;text-align:center;overflow-wrap:anywhere}
.viewer button{position:absolute;border:0;border-radius:.2em;background:rgba(0,0,0,.5);color:#fff;font-size:2.5em;line-height:1;width:1.4em;height:1.4em;cursor:pointer}
.viewer button:disabled{opacity:.3;cursor:default}
.viewer .previous{left:.2em;top:50%;transform:translateY(-50%)}
.viewer .next{right:.2em;top:50%;transform:translateY(-50%)}
.viewer .close{right:.2em;top:.2em}
)");

const QString Viewer = QStringLiteral(
    R"(<div id="viewer" class="viewer" hidden role="dialog" aria-modal="true" aria-label="Picture">
<figure><img id="viewer-picture" alt=""><figcaption id="viewer-caption"></figcaption></figure>
<button type="button" id="viewer-previous" class="previous" aria-label="Previous picture">&#8249;</button>
<button type="button" id="viewer-next" class="next" aria-label="Next picture">&#8250;</button>
<button type="button" id="viewer-close" class="close" aria-label="Close">&#215;</button>
</div>
)");

// What a page with clips adds: the viewer plays a clip in a video element beside the picture's
// (one of the two shown), and a clip stops when the viewer moves away from it or closes.
const QString ClipStyle = QStringLiteral(
    ".viewer video{display:block;max-width:100vw;max-height:calc(100vh - 3.5em)}\n"
    ".viewer img[hidden],.viewer video[hidden]{display:none}\n");
const QString PictureElement = QStringLiteral(R"(<img id="viewer-picture" alt="">)");
const QString ClipElement = QStringLiteral(R"(<video id="viewer-clip" controls hidden></video>)");
const QString ShowPicture = QStringLiteral(R"(  picture.src = link.href;
  picture.alt = link.title;
)");
const QString ShowClipOrPicture = QStringLiteral(R"(  stopClip();
  var isClip = link.hasAttribute('data-clip');
  clip.hidden = !isClip;
  picture.hidden = isClip;
  if (isClip) {
    picture.removeAttribute('src');
    clip.src = link.href;
  } else {
    picture.src = link.href;
    picture.alt = link.title;
  }
)");
const QString PictureLookup =
    QStringLiteral("var picture = document.getElementById('viewer-picture');\n");
const QString ClipLookup = QStringLiteral(R"(var clip = document.getElementById('viewer-clip');
function stopClip() {
  clip.pause();
  clip.removeAttribute('src');
  clip.load();
}
)");
const QString ClosePicture = QStringLiteral("  picture.removeAttribute('src');\n");
const QString FocusStops = QStringLiteral("[previous, next, close]");
const QString ClipFocusStops = QStringLiteral("[clip, previous, next, close]");
const QString FocusFilter = QStringLiteral("return !button.disabled;");
const QString ClipFocusFilter = QStringLiteral("return !button.disabled && !button.hidden;");

// Names reach the viewer only through the links' href and title and are set as properties and
// textContent, never parsed as markup.
const QString Script = QStringLiteral(R"(<script>
(function () {
'use strict';
var links = Array.prototype.slice.call(document.querySelectorAll('.sheet a'));
var viewer = document.getElementById('viewer');
var picture = document.getElementById('viewer-picture');
var caption = document.getElementById('viewer-caption');
var previous = document.getElementById('viewer-previous');
var next = document.getElementById('viewer-next');
var close = document.getElementById('viewer-close');
var current = -1;
function show(index) {
  if (index < 0 || index >= links.length) return;
  current = index;
  var link = links[index];
  picture.src = link.href;
  picture.alt = link.title;
  caption.textContent = link.title + ' (' + (index + 1) + ' / ' + links.length + ')';
  previous.disabled = index === 0;
  next.disabled = index === links.length - 1;
  if (document.activeElement && document.activeElement.disabled) close.focus();
}
function openViewer(index) {
  viewer.hidden = false;
  document.documentElement.style.overflow = 'hidden';
  show(index);
  close.focus();
}
function closeViewer() {
  viewer.hidden = true;
  document.documentElement.style.overflow = '';
  picture.removeAttribute('src');
  if (current >= 0) links[current].focus();
}
function keepFocusInside(backwards) {
  var stops = [previous, next, close].filter(function (button) { return !button.disabled; });
  var at = stops.indexOf(document.activeElement);
  var to = at < 0 ? 0 : (at + (backwards ? stops.length - 1 : 1)) % stops.length;
  stops[to].focus();
}
links.forEach(function (link, index) {
  link.addEventListener('click', function (event) {
    // A click with a modifier keeps the browser's own meaning (new tab, new window).
    if (event.button !== 0 || event.ctrlKey || event.metaKey || event.shiftKey || event.altKey) return;
    event.preventDefault();
    openViewer(index);
  });
});
previous.addEventListener('click', function () { show(current - 1); });
next.addEventListener('click', function () { show(current + 1); });
close.addEventListener('click', closeViewer);
viewer.addEventListener('click', function (event) {
  if (event.target === viewer) closeViewer();
});
document.addEventListener('keydown', function (event) {
  if (viewer.hidden || event.altKey || event.ctrlKey || event.metaKey) return;
  switch (event.key) {
  case 'ArrowRight': show(current + 1); break;
  case 'ArrowLeft': show(current - 1); break;
  case 'Home': show(0); break;
  case 'End': show(links.length - 1); break;
  case 'Escape': closeViewer(); break;
  case 'Tab': keepFocusInside(event.shiftKey); break;
  default: return;
  }
  event.preventDefault();
});
var touchX = null, touchY = 0;
viewer.addEventListener('touchstart', function (event) {
  touchX = event.touches.length === 1 ? event.touches[0].clientX : null;
  touchY = event.touches.length === 1 ? event.touches[0].clientY : 0;
}, { passive: true });
viewer.addEventListener('touchend', function (event) {
  if (touchX === null) return;
  var dx = event.changedTouches[0].clientX - touchX;
  var dy = event.changedTouches[0].clientY - touchY;
  touchX = null;
  if (Math.abs(dx) > 40 && Math.abs(dx) > Math.abs(dy)) show(current + (dx < 0 ? 1 : -1));
}, { passive: true });
})();
</script>
)");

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

QString areaLink(const GalleryArea &area, QSize sheetSize)
{
    const QRect &r = area.rect;
    return QStringLiteral("<a href=\"%1\"%7 title=\"%2\" aria-label=\"%2\" "
                          "style=\"left:%3;top:%4;width:%5;height:%6\"></a>\n")
        .arg(escaped(area.link), escaped(area.title), percentOf(r.left(), sheetSize.width()),
            percentOf(r.top(), sheetSize.height()), percentOf(r.width(), sheetSize.width()),
            percentOf(r.height(), sheetSize.height()),
            area.clip ? QStringLiteral(" data-clip") : QString());
}

// The viewer and its script for a page with clips: the picture's parts with the clip's beside.
QString clipViewer()
{
    return QString(Viewer).replace(PictureElement, PictureElement + ClipElement);
}

QString clipScript()
{
    return QString(Script)
        .replace(PictureLookup, PictureLookup + ClipLookup)
        .replace(ClosePicture, ClosePicture + QStringLiteral("  stopClip();\n"))
        .replace(ShowPicture, ShowClipOrPicture)
        .replace(FocusStops, ClipFocusStops)
        .replace(FocusFilter, ClipFocusFilter);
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
    for (const MapArea &rec : mapAreas) {
        if (rec.fileName.isEmpty())
            continue;
        page.areas.append({ QRect(rec.left, rec.top, rec.width, rec.height),
            galleryLink(image.absolutePath(), rec.fileName) + timeFragment(rec),
            rec.caption.isEmpty() ? rec.fileName.mid(rec.fileName.lastIndexOf(u'/') + 1)
                                  : rec.caption,
            isVideoPath(rec.fileName) });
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
    html += Style.arg(width);
    if (clips)
        html += ClipStyle;
    html += QStringLiteral("</style>\n</head>\n<body>\n");
    if (page.tree)
        html += treeLinks(*page.tree);
    html += pageLinks(page);
    html += QStringLiteral("<div class=\"sheet\">\n<img src=\"%1\" width=\"%2\" height=\"%3\" "
                           "alt=\"Index sheet\">\n")
                .arg(escaped(encodedSegment(page.sheetFileName)), QString::number(width),
                    QString::number(height));
    for (const GalleryArea &area : page.areas)
        html += areaLink(area, page.sheetSize);
    html += QStringLiteral("</div>\n");
    html += clips ? clipViewer() : Viewer;
    html += clips ? clipScript() : Script;
    if (!page.manifest.isEmpty())
        html += QString::fromUtf8(GalleryManifestStart)
            + QString::fromUtf8(page.manifest).replace(QLatin1String("</"), QLatin1String("<\\/"))
            + QStringLiteral("\n</script>\n");
    html += QStringLiteral("</body>\n</html>\n");
    return html.toUtf8();
}
