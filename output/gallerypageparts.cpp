/*
 * Supplies the fixed text of a gallery page, its CSS, picks bar, viewer and script, as string
 * constants with small functions that fill them in. The constants describe a page without video
 * clips; for a page with clips the functions replace exact pieces of that text by longer ones. The
 * page writer puts the style in the head and the script after the cells, the bar and the viewer,
 * because the script looks its elements up as soon as it runs. Ids, class names and data
 * attributes tie these strings to each other and to the cells' markup, so a rename has to reach
 * all of them.
 */
#include "output/gallerypageparts.h"

namespace {

// On a wide screen each cell lies over its thumbnail on the sheet (placed by its custom
// properties, in shares of the sheet); on a narrow one the sheet image goes and the cells form
// a grid, each showing its part of the same image as a sprite, with number and caption as text.
const QString Style = QStringLiteral(R"(html,body{margin:0;padding:0;background:#fff;color:#222}
body{font-family:sans-serif}
.pages{display:flex;justify-content:space-between;gap:1em;padding:.5em 1em}
.picks{position:sticky;top:0;z-index:1;display:flex;flex-wrap:wrap;align-items:center;gap:.25em 1em;padding:.25em 1em;background:#f2f2f2;border-bottom:1px solid #ccc}
.picks[hidden]{display:none}
.picks button{min-height:44px;padding:0 1em;font:inherit;cursor:pointer}
.picks textarea{flex-basis:100%;box-sizing:border-box;font:inherit}
.picks textarea[hidden]{display:none}
.sheet{position:relative;max-width:%1px;margin:0 auto}
.sheet img{display:block;width:100%;height:auto}
.cell{position:absolute;left:var(--left);top:var(--top);width:var(--width);height:var(--height)}
.cell a{position:absolute;inset:0;display:block}
.cell a:hover,.cell a:focus-visible{outline:3px solid #1a73e8;outline-offset:-3px}
.cell.picked a{outline:3px solid #1a73e8;outline-offset:-3px}
.cell .frame,.cell .label{display:none}
.pick{position:absolute;top:0;right:0;display:none;align-items:center;justify-content:center;width:2.25em;height:2.25em;padding:0;border:0;background:none;font:inherit;cursor:pointer}
.picking .pick{display:flex}
.pick span{display:block;width:1.5em;height:1.5em;line-height:1.5em;box-sizing:border-box;border:2px solid #fff;border-radius:50%;background:rgba(0,0,0,.4);color:transparent;font-weight:bold;text-align:center}
.pick:hover span,.pick:focus-visible span{color:rgba(255,255,255,.8)}
.pick[aria-pressed="true"] span{background:#1a73e8;color:#fff}
.pick:focus-visible{outline:3px solid #1a73e8;outline-offset:-3px}
@media (max-width:%2px){
.sheet{max-width:none;display:grid;grid-template-columns:repeat(auto-fill,minmax(110px,1fr));gap:8px;padding:8px}
.sheet img{display:none}
.cell{position:relative;left:auto;top:auto;width:auto;height:auto}
.cell a{position:static;color:inherit;text-decoration:none}
.cell a:hover,.cell a:focus-visible,.cell.picked a{outline-offset:2px}
.cell .frame{display:flex;align-items:center;justify-content:center;aspect-ratio:1;background:#eee}
.cell .label{display:flex;gap:.4em;min-height:44px;padding:.2em .1em;box-sizing:border-box;font-size:.875em;line-height:1.3}
.number{font-weight:bold}
.caption{overflow-wrap:anywhere}
.pick{width:44px;height:44px}
}
.sprite{display:block;max-width:100%;max-height:100%;background-image:url(%3);background-repeat:no-repeat}
%4.viewer{position:fixed;inset:0;z-index:2;display:flex;align-items:center;justify-content:center;background:rgba(0,0,0,.92);color:#fff}
.viewer[hidden]{display:none}
.viewer figure{margin:0;display:flex;flex-direction:column;align-items:center;max-width:100%;max-height:100%}
.viewer img{display:block;max-width:100vw;max-height:calc(100vh - 3.5em);object-fit:contain}
.viewer figcaption{padding:.5em 4em;text-align:center;overflow-wrap:anywhere}
.viewer button{position:absolute;border:0;border-radius:.2em;background:rgba(0,0,0,.5);color:#fff;font-size:2.5em;line-height:1;width:1.4em;height:1.4em;cursor:pointer}
.viewer button:disabled{opacity:.3;cursor:default}
.viewer .previous{left:.2em;top:50%;transform:translateY(-50%)}
.viewer .next{right:.2em;top:50%;transform:translateY(-50%)}
.viewer .close{right:.2em;top:.2em}
.viewer .viewer-pick{left:.2em;top:.2em;color:rgba(255,255,255,.45)}
.viewer .viewer-pick[aria-pressed="true"]{background:#1a73e8;color:#fff}
)");

// A high-density screen takes the sheet written at twice the size; a browser that knows no
// image-set() keeps the plain URL above.
const QString HidpiSprite = QStringLiteral(
    ".sprite{background-image:-webkit-image-set(url(%1) 1x,url(%2) 2x);"
    "background-image:image-set(url(%1) 1x,url(%2) 2x)}\n");

// Starts hidden and is shown by the script's last step, which comes just after the class that
// makes the pick marks visible. With scripts off, neither appears and the cells remain plain
// links. The text area is filled and shown by copyPicks, so the list can still be selected by hand
// where the clipboard refuses, and it is hidden again when a copy finds no picks.
const QString PicksBar = QStringLiteral(
    R"(<div id="picks" class="picks" hidden><span>Picks: <b id="picks-count">0</b></span>
<button type="button" id="picks-copy">Copy picks</button>
<textarea id="picks-text" readonly hidden rows="4" aria-label="Picks as text"></textarea>
</div>
)");

// One dialog serves all links: show() fills in the address, caption and pick state each time, so
// the image has no source until then. The figure and buttons are children of the outer div, and
// the script closes the viewer on a click whose target is that div itself, which means a click
// beside the picture. The image tag has to stay spelled as in PictureElement.
const QString Viewer = QStringLiteral(
    R"(<div id="viewer" class="viewer" hidden role="dialog" aria-modal="true" aria-label="Picture">
<figure><img id="viewer-picture" alt=""><figcaption id="viewer-caption"></figcaption></figure>
<button type="button" id="viewer-pick" class="viewer-pick" aria-pressed="false" aria-label="Pick">&#10003;</button>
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
// Searched for in Viewer, so it must match the tag there character for character. QString::replace
// leaves the text as it is when nothing matches and reports nothing: the page would then lack the
// video element, and the clip script would fail on a null clip.
const QString PictureElement = QStringLiteral(R"(<img id="viewer-picture" alt="">)");
// Starts hidden because show() decides for each link which of the two elements is seen. The id is
// the one ClipLookup asks for.
const QString ClipElement = QStringLiteral(R"(<video id="viewer-clip" controls hidden></video>)");
// The two lines of show() that load a picture, with their indentation and line ends. They are a
// search text for galleryScript, so an edit to show() has to be repeated here.
const QString ShowPicture = QStringLiteral(R"(  picture.src = link.href;
  picture.alt = link.title;
)");
// Buttons, keys and swipes all change the picture through show(), so stopping the clip first
// covers each way of leaving it. Both hidden flags come from the one isClip value, which keeps
// exactly one element visible. For a clip the picture's source is removed, so the former picture
// is not kept behind it. The data-clip attribute has no value; its presence on the link is what
// counts.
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
// Marks the place in the script where ClipLookup goes in, directly after the picture's own lookup
// and before any handler is registered.
const QString PictureLookup =
    QStringLiteral("var picture = document.getElementById('viewer-picture');\n");
// Removing src alone does not make a media element let go of what it has loaded; the load() call
// after it resets the element. The pause comes first so that sound stops at once.
const QString ClipLookup = QStringLiteral(R"(var clip = document.getElementById('viewer-clip');
function stopClip() {
  clip.pause();
  clip.removeAttribute('src');
  clip.load();
}
)");
// Stands once in Script, in closeViewer, where galleryScript adds the stopClip() call after it.
// The same text also occurs inside ShowClipOrPicture, which matters for the order of the
// replacements.
const QString ClosePicture = QStringLiteral("  picture.removeAttribute('src');\n");
// The order of the Tab key inside the viewer, the same as the buttons' order in the markup.
// keepFocusInside wraps round it: with all four enabled, Shift+Tab on the pick mark gives (0 + 3)
// % 4 = 3, the close button. If the focus is on none of them, it goes to the first.
const QString FocusStops = QStringLiteral("[pickMark, previous, next, close]");
// The video comes first, as it does in the markup. With five stops, Shift+Tab on it gives (0 + 4)
// % 5 = 4, again the close button.
const QString ClipFocusStops = QStringLiteral("[clip, pickMark, previous, next, close]");
// On the first picture "previous" is disabled and on the last one "next" is; a disabled button
// cannot take the focus, so it must not count as a stop.
const QString FocusFilter = QStringLiteral("return !button.disabled;");
// The video is hidden while a picture shows, and focus() on a hidden element does nothing, so
// without the second test Tab would stay stuck on the close button. A video element has no
// disabled property, which reads as undefined and passes the first test.
const QString ClipFocusFilter = QStringLiteral("return !button.disabled && !button.hidden;");

// Names reach the viewer only through the links' href and title and the marks' data-name,
// and are set as properties and textContent, never parsed as markup. Picks are kept by the
// numbers drawn on the sheet, under a key of the page's own path, so that every page keeps its
// own; a browser that refuses storage still picks, for as long as the page stays open.
const QString Script = QStringLiteral(R"(<script>
(function () {
'use strict';
var links = Array.prototype.slice.call(document.querySelectorAll('.sheet a'));
var marks = links.map(function (link) { return link.parentNode.querySelector('.pick'); });
var numbers = marks.map(function (mark) { return Number(mark.getAttribute('data-number')); });
var viewer = document.getElementById('viewer');
var picture = document.getElementById('viewer-picture');
var caption = document.getElementById('viewer-caption');
var pickMark = document.getElementById('viewer-pick');
var previous = document.getElementById('viewer-previous');
var next = document.getElementById('viewer-next');
var close = document.getElementById('viewer-close');
var picksBar = document.getElementById('picks');
var picksCount = document.getElementById('picks-count');
var picksCopy = document.getElementById('picks-copy');
var picksText = document.getElementById('picks-text');
var storageKey = 'vistrel-picks:' + location.pathname;
var picked = {};
var current = -1;
function loadPicks() {
  try {
    var stored = JSON.parse(window.localStorage.getItem(storageKey) || '[]');
    if (!Array.isArray(stored)) return;
    stored.forEach(function (number) {
      if (numbers.indexOf(number) >= 0) picked[number] = true;
    });
  } catch (error) {
  }
}
function savePicks() {
  try {
    window.localStorage.setItem(storageKey, JSON.stringify(pickedIndexes().map(function (index) {
      return numbers[index];
    })));
  } catch (error) {
  }
}
function pickedIndexes() {
  var indexes = [];
  numbers.forEach(function (number, index) { if (picked[number]) indexes.push(index); });
  return indexes.sort(function (a, b) { return numbers[a] - numbers[b]; });
}
// Runs of three or more numbers are written as a range: "3, 17, 42-45".
function ranges(list) {
  var parts = [];
  for (var from = 0; from < list.length;) {
    var to = from;
    while (to + 1 < list.length && list[to + 1] === list[to] + 1) ++to;
    if (to - from >= 2) parts.push(list[from] + '-' + list[to]);
    else for (var i = from; i <= to; ++i) parts.push(String(list[i]));
    from = to + 1;
  }
  return parts.join(', ');
}
function picksAsText() {
  var indexes = pickedIndexes();
  if (indexes.length === 0) return '';
  return ranges(indexes.map(function (index) { return numbers[index]; })) + '\n\n'
    + indexes.map(function (index) { return marks[index].getAttribute('data-name'); }).join('\n');
}
function showPicks() {
  marks.forEach(function (mark, index) {
    var on = !!picked[numbers[index]];
    mark.setAttribute('aria-pressed', on ? 'true' : 'false');
    mark.parentNode.classList.toggle('picked', on);
  });
  if (current >= 0)
    pickMark.setAttribute('aria-pressed', picked[numbers[current]] ? 'true' : 'false');
  picksCount.textContent = String(pickedIndexes().length);
  if (!picksText.hidden) picksText.value = picksAsText();
}
function togglePick(index) {
  if (index < 0 || index >= numbers.length) return;
  var number = numbers[index];
  if (picked[number]) delete picked[number];
  else picked[number] = true;
  savePicks();
  showPicks();
}
function copyPicks() {
  var text = picksAsText();
  picksText.value = text;
  picksText.hidden = text === '';
  function byHand() {
    picksText.focus();
    picksText.select();
    try {
      document.execCommand('copy');
    } catch (error) {
    }
  }
  if (text === '') return;
  if (navigator.clipboard && navigator.clipboard.writeText)
    navigator.clipboard.writeText(text).catch(byHand);
  else
    byHand();
}
function show(index) {
  if (index < 0 || index >= links.length) return;
  current = index;
  var link = links[index];
  picture.src = link.href;
  picture.alt = link.title;
  caption.textContent = link.title + ' (' + (index + 1) + ' / ' + links.length + ')';
  pickMark.setAttribute('aria-label', 'Pick ' + numbers[index]);
  pickMark.setAttribute('aria-pressed', picked[numbers[index]] ? 'true' : 'false');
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
  var stops = [pickMark, previous, next, close].filter(function (button) {
    return !button.disabled;
  });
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
marks.forEach(function (mark, index) {
  mark.addEventListener('click', function () { togglePick(index); });
});
pickMark.addEventListener('click', function () { togglePick(current); });
picksCopy.addEventListener('click', copyPicks);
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
  case 'p': case 'P': togglePick(current); break;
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
loadPicks();
showPicks();
document.body.classList.add('picking');
picksBar.hidden = false;
})();
</script>
)");

} // namespace

// The URLs must arrive percent-encoded and escaped, as they go into url() without quotes: a blank,
// quote or bracket in a file name would otherwise break the rule. sheetWidth caps the sheet at its
// own pixel width, and narrowWidth is the window width up to which the grid of cells replaces it.
QString galleryStyle(int sheetWidth, int narrowWidth, const QString &sheetUrl,
    const QString &hidpiSheetUrl, bool clips)
{
    // Style places this rule after the plain .sprite rule. Both have the same specificity, so the
    // later one wins in browsers that understand it. Without a second sheet the place stays empty.
    const QString hidpi
        = hidpiSheetUrl.isEmpty() ? QString() : HidpiSprite.arg(sheetUrl, hidpiSheetUrl);
    // All four values go in with one arg call, which does not search the inserted text for further
    // markers. A name such as "a?.jpg" arrives as "a%3F.jpg", and a chain of single calls would
    // take its "%3" for a marker. For the same reason, a percent sign followed by a digit cannot
    // be written into the CSS of Style as plain text.
    return Style.arg(QString::number(sheetWidth), QString::number(narrowWidth), sheetUrl, hidpi)
        + (clips ? ClipStyle : QString());
}

// The same with or without clips. The bar sticks to the top of the window while its parent scrolls
// by, so it belongs directly in the body and not in a smaller box.
QString galleryPicksBar()
{
    return PicksBar;
}

QString galleryViewer(bool clips)
{
    // Works on a copy because replace changes the string in place, and Viewer has to stay
    // unchanged for the next page. The video lands inside the figure, between the picture and the
    // caption.
    return clips ? QString(Viewer).replace(PictureElement, PictureElement + ClipElement) : Viewer;
}

// The script takes the links inside the sheet in document order and expects a pick mark beside
// each one. Its lists of links, marks and numbers run in parallel, so one index means the same
// cell in all three. Picks are held by number instead, so cells with the same number are picked
// together, and stored numbers that the page does not have are dropped on loading.
QString galleryScript(bool clips)
{
    // The flag must be the same one given to galleryViewer and galleryStyle: the clip script needs
    // the video element, and that needs its style to be hidden properly.
    if (!clips)
        return Script;
    // ClosePicture has to be replaced before ShowPicture. The text put in for ShowPicture contains
    // the ClosePicture line as well, so in the other order the clip branch of show() would get a
    // second stopClip() call. Each search text occurs once in Script and must still match it
    // exactly after an edit, since a miss passes silently.
    return QString(Script)
        .replace(PictureLookup, PictureLookup + ClipLookup)
        .replace(ClosePicture, ClosePicture + QStringLiteral("  stopClip();\n"))
        .replace(ShowPicture, ShowClipOrPicture)
        .replace(FocusStops, ClipFocusStops)
        .replace(FocusFilter, ClipFocusFilter);
}
