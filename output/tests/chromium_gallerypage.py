#!/usr/bin/env python3
"""Opens a saved gallery page in headless Chromium at desktop widths and on a phone's touch
screen, uses its viewer and picks pictures.

Usage: chromium_gallerypage.py <gallery_fixture>

The fixture program writes a PNG sheet of five thumbnails, its gallery page and the linked
pictures into a fresh folder, and with --picks a page of 48 thumbnails. Chromium is driven
over its debugging pipe as in chromium_mappage.py. Exits 77 (skipped) when no Chromium is installed.
"""

import pathlib
import subprocess
import sys
import time
import urllib.parse

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from chromium_mappage import Browser, Failure, file_url, run_test  # noqa: E402

# As the fixture writes them: the sheet's size, each picture's path and size, and where its
# thumbnail lies on the sheet.
SHEET = (1200, 400)
PICTURES = [
    ("Out/Trip/Beach 1.JPG", (640, 480)),
    ("Pics/Tom's #1 & co.jpg", (300, 200)),
    ("Pics/100% <ü>?.jpg", (333, 222)),
    ('Out/a"b.jpg', (444, 111)),
    ("Pics/Ærø 日本.jpg", (555, 123)),
]
AREAS = [(20 + 230 * i, 100, 200, 150) for i in range(len(PICTURES))]

KEYS = {"ArrowRight": 39, "ArrowLeft": 37, "Escape": 27, "Tab": 9, "Home": 36, "End": 35, "p": 80}
CODES = {"p": "KeyP"}

# The fixture's page of picks: 48 pictures, named by their two-digit number.
PICKS_COUNT = 48


def pick_name(number):
    return f"Pick {number:02d} & 'co'.jpg"



def same_url(a, b):
    return urllib.parse.unquote(a) == urllib.parse.unquote(b)


def press(browser, tab, key):
    for kind in ("keyDown", "keyUp"):
        browser.call(
            "Input.dispatchKeyEvent",
            {
                "type": kind,
                "key": key,
                "code": CODES.get(key, key),
                "windowsVirtualKeyCode": KEYS[key],
            },
            tab,
        )


def click(browser, tab, x, y):
    for kind in ("mousePressed", "mouseReleased"):
        browser.call(
            "Input.dispatchMouseEvent",
            {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1},
            tab,
        )


def open_page(browser, tab, url, width, height=900, phone=False, sheet=SHEET, areas=len(AREAS)):
    """Loads the page in a window of width x height; a phone's is a touch screen."""
    browser.call(
        "Emulation.setDeviceMetricsOverride",
        {"width": width, "height": height, "deviceScaleFactor": 2 if phone else 1, "mobile": phone},
        tab,
    )
    browser.call("Emulation.setTouchEmulationEnabled", {"enabled": phone, "maxTouchPoints": 1}, tab)
    browser.call("Page.navigate", {"url": url}, tab)
    browser.wait_value(
        tab, "location.href + ' ' + document.readyState", url + " complete", "the page loading"
    )
    browser.wait_value(
        tab,
        "[document.images[0].complete, document.images[0].naturalWidth,"
        " document.querySelectorAll('.sheet a').length]",
        [True, sheet[0], areas],
        "the sheet shown with its links",
    )


def centre(browser, tab, selector, index):
    return browser.evaluate(
        tab,
        "(() => { const r = document.querySelectorAll(%r)[%d].getBoundingClientRect();"
        " return [r.left + r.width / 2, r.top + r.height / 2]; })()" % (selector, index),
    )


def tap(browser, tab, x, y):
    """A finger down and up again: the browser makes the click of it, as a phone's does."""
    browser.call(
        "Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]}, tab
    )
    browser.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []}, tab)


def swipe(browser, tab, from_x, to_x, y):
    """One finger across the screen, in a few steps."""
    steps = [from_x + (to_x - from_x) * i / 4 for i in range(5)]
    for i, x in enumerate(steps):
        kind = "touchStart" if i == 0 else "touchMove"
        browser.call(
            "Input.dispatchTouchEvent", {"type": kind, "touchPoints": [{"x": x, "y": y}]}, tab
        )
    browser.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []}, tab)


def marks_pressed(browser, tab):
    return browser.evaluate(
        tab,
        "Array.from(document.querySelectorAll('.sheet .pick'),"
        " m => m.getAttribute('aria-pressed') === 'true')",
    )


def picks_count(browser, tab):
    return browser.evaluate(tab, "document.getElementById('picks-count').textContent")


def check_fits(browser, tab, width):
    """The whole sheet is on screen, scaled down to the window, and every link on its thumbnail."""
    placed = browser.evaluate(
        tab,
        """(() => {
            const sheet = document.querySelector('.sheet img').getBoundingClientRect();
            const links = Array.from(document.querySelectorAll('.sheet a'), a => {
                const r = a.getBoundingClientRect();
                return [r.left - sheet.left, r.top - sheet.top, r.width, r.height];
            });
            return {
                view: document.documentElement.clientWidth,
                scroll: document.documentElement.scrollWidth,
                sheet: [sheet.left, sheet.right, sheet.width, sheet.height],
                links: links,
            };
        })()""",
    )
    view = placed["view"]
    left, right, shown_width, shown_height = placed["sheet"]
    expected_width = min(SHEET[0], view)
    if placed["scroll"] > view or left < 0 or right > view + 0.5:
        raise Failure(f"at {width} pixels the sheet is cut off: {placed!r}")
    if abs(shown_width - expected_width) > 1 or abs(
        shown_height - SHEET[1] * expected_width / SHEET[0]
    ) > 1:
        raise Failure(f"at {width} pixels the sheet is shown at {shown_width}x{shown_height}")
    scale = shown_width / SHEET[0]
    for i, (area, link) in enumerate(zip(AREAS, placed["links"])):
        if any(abs(a * scale - b) > 1 for a, b in zip(area, link)):
            raise Failure(f"at {width} pixels link {i} lies at {link!r}, not on {area!r}")


def link_centre(browser, tab, index):
    return browser.evaluate(
        tab,
        "(() => { const r = document.querySelectorAll('.sheet a')[%d]"
        ".getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()"
        % index,
    )


def viewer_state(browser, tab):
    return browser.evaluate(
        tab,
        """(() => {
            const picture = document.getElementById('viewer-picture');
            return [document.getElementById('viewer').hidden, picture.src,
                picture.complete ? [picture.naturalWidth, picture.naturalHeight] : null,
                document.getElementById('viewer-caption').textContent];
        })()""",
    )


def wait_viewer_shows(browser, tab, work, index):
    name, size = PICTURES[index]
    expected = file_url(work / name)
    browser.wait_value(
        tab,
        "(() => { const p = document.getElementById('viewer-picture');"
        " return !document.getElementById('viewer').hidden && p.complete"
        " ? [p.naturalWidth, p.naturalHeight] : null; })()",
        list(size),
        f"the viewer showing picture {index + 1}",
    )
    hidden, src, _, caption = viewer_state(browser, tab)
    if not same_url(src, expected):
        raise Failure(f"the viewer shows {src}, not {expected}")
    if not caption.startswith(pathlib.PurePath(name).name):
        raise Failure(f"the viewer's caption is {caption!r}")


def check_tab_reaches_every_link(browser, tab):
    browser.evaluate(tab, "document.activeElement && document.activeElement.blur()")
    reached = set()
    # Enough presses to pass every link once wherever the focus starts.
    for _ in range(2 * len(AREAS) + 2):
        press(browser, tab, "Tab")
        reached.add(
            browser.evaluate(
                tab,
                "Array.prototype.indexOf.call(document.querySelectorAll('.sheet a'),"
                " document.activeElement)",
            )
        )
    missing = set(range(len(AREAS))) - reached
    if missing:
        raise Failure(f"Tab never reached the links {sorted(missing)}")


def check_phone_layout(browser, tab):
    """At 390x844 the cells form a grid of readable thumbnails with their numbers and names."""
    laid = browser.evaluate(
        tab,
        """(() => {
            const rect = e => { const r = e.getBoundingClientRect(); return [r.width, r.height]; };
            const all = s => Array.from(document.querySelectorAll(s));
            return {
                scroll: document.documentElement.scrollWidth,
                view: window.innerWidth,
                sheet: getComputedStyle(document.querySelector('.sheet img')).display,
                cells: all('.sheet .cell').map(rect),
                links: all('.sheet a').map(rect),
                marks: all('.sheet .pick').map(rect),
                sprites: all('.sheet .sprite').map(rect),
                spriteImage: getComputedStyle(document.querySelector('.sprite')).backgroundImage,
                copy: rect(document.getElementById('picks-copy')),
                numbers: all('.sheet .number').map(e => e.offsetWidth > 0 ? e.textContent : ''),
                captions: all('.sheet .caption').map(e => e.offsetWidth > 0 ? e.textContent : ''),
            };
        })()""",
    )
    if laid["scroll"] > laid["view"]:
        raise Failure(f"at 390 pixels the page scrolls sideways: {laid!r}")
    if laid["sheet"] != "none":
        raise Failure("at 390 pixels the whole sheet is still shown")
    if any(width < 100 for width, _ in laid["cells"]):
        raise Failure(f"at 390 pixels cells are under 100 pixels wide: {laid['cells']!r}")
    for what in ("links", "marks"):
        if any(min(size) < 44 for size in laid[what]):
            raise Failure(f"at 390 pixels {what} are too small to tap: {laid[what]!r}")
    if laid["copy"][1] < 44:
        raise Failure(f"the Copy picks button is {laid['copy']!r}")
    # Each thumbnail keeps its proportions (200x150) cut from the one sheet image.
    for width, height in laid["sprites"]:
        if width < 100 or abs(width * 150 / 200 - height) > 1:
            raise Failure(f"a thumbnail is shown at {width}x{height}")
    if "sheet.png" not in laid["spriteImage"]:
        raise Failure(f"the thumbnails show {laid['spriteImage']}")
    names = [pathlib.PurePath(name).name for name, _ in PICTURES]
    if laid["numbers"] != [str(i + 1) for i in range(len(PICTURES))] or laid["captions"] != names:
        raise Failure(f"the cells say {laid['numbers']!r} {laid['captions']!r}")


def check_phone_viewer_and_picks(browser, tab, work, url):
    """A tap opens the viewer, a swipe moves on, keys step, pick and close; picks survive."""
    tap(browser, tab, *centre(browser, tab, ".sheet a", 2))
    wait_viewer_shows(browser, tab, work, 2)
    swipe(browser, tab, 300, 100, 400)
    wait_viewer_shows(browser, tab, work, 3)
    swipe(browser, tab, 100, 300, 400)
    wait_viewer_shows(browser, tab, work, 2)
    press(browser, tab, "ArrowRight")
    wait_viewer_shows(browser, tab, work, 3)
    press(browser, tab, "ArrowLeft")
    wait_viewer_shows(browser, tab, work, 2)
    press(browser, tab, "p")
    browser.wait_value(
        tab,
        "document.getElementById('viewer-pick').getAttribute('aria-pressed')",
        "true",
        "P marking the shown picture picked",
    )
    press(browser, tab, "Escape")
    browser.wait_value(
        tab, "document.getElementById('viewer').hidden", True, "Escape closing the viewer"
    )
    tap(browser, tab, *centre(browser, tab, ".sheet .pick", 4))
    expected = [False, False, True, False, True]
    if marks_pressed(browser, tab) != expected or picks_count(browser, tab) != "2":
        raise Failure(f"after P and a tap the picks are {marks_pressed(browser, tab)!r}")
    open_page(browser, tab, url, 390, 844, phone=True)
    if marks_pressed(browser, tab) != expected or picks_count(browser, tab) != "2":
        raise Failure(f"after a reload the picks are {marks_pressed(browser, tab)!r}")


def check_copy_picks(browser, tab, work):
    """Picks by mouse and by P on a page of 48; each page keeps its own; the copied text."""
    url = file_url(work / "Out" / "picks_index.html")
    picks_sheet = (960, 660)
    open_page(browser, tab, url, 1920, 1080, sheet=picks_sheet, areas=PICKS_COUNT)
    if picks_count(browser, tab) != "0":
        raise Failure("the picks of another page show on this one")
    for number in (3, 17, 42, 43, 44, 1, 1):
        click(browser, tab, *centre(browser, tab, ".sheet .pick", number - 1))
    click(browser, tab, *centre(browser, tab, ".sheet a", 44))
    wait_value_shown = "!document.getElementById('viewer').hidden"
    browser.wait_value(tab, wait_value_shown, True, "the viewer open on picture 45")
    press(browser, tab, "p")
    press(browser, tab, "Escape")
    open_page(browser, tab, url, 1920, 1080, sheet=picks_sheet, areas=PICKS_COUNT)
    picked = [i + 1 for i, on in enumerate(marks_pressed(browser, tab)) if on]
    if picked != [3, 17, 42, 43, 44, 45] or picks_count(browser, tab) != "6":
        raise Failure(f"after a reload the picks are {picked!r}")
    click(browser, tab, *centre(browser, tab, "#picks-copy", 0))
    expected = "3, 17, 42-45\n\n" + "\n".join(pick_name(n) for n in (3, 17, 42, 43, 44, 45))
    browser.wait_value(
        tab, "document.getElementById('picks-text').value", expected, "the copied picks"
    )


def run(fixture, chromium, work):
    subprocess.run([fixture, str(work)], check=True)
    subprocess.run([fixture, str(work), "--picks"], check=True)
    page_path = work / "Out" / "sheet_index.html"
    if not page_path.is_file():
        raise Failure("the fixture wrote no page")
    url = file_url(page_path)

    browser = Browser(chromium, work / "profile")
    try:
        page = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        tab = browser.call("Target.attachToTarget", {"targetId": page, "flatten": True})[
            "sessionId"
        ]
        for width in (1920, 1600, 800):
            open_page(browser, tab, url, width, 1080 if width == 1920 else 900)
            check_fits(browser, tab, width)

        # Every link names its picture as it lies on the disk, with or without the viewer.
        hrefs = browser.evaluate(
            tab, "Array.from(document.querySelectorAll('.sheet a'), a => a.href)"
        )
        for href, (name, _) in zip(hrefs, PICTURES):
            if not same_url(href, file_url(work / name)):
                raise Failure(f"link {href} does not name {name}")

        # At 800 pixels: the third thumbnail opens the third picture, the right arrow the
        # fourth, Escape closes and gives the focus back to the fourth link.
        click(browser, tab, *link_centre(browser, tab, 2))
        wait_viewer_shows(browser, tab, work, 2)
        press(browser, tab, "ArrowRight")
        wait_viewer_shows(browser, tab, work, 3)
        press(browser, tab, "End")
        wait_viewer_shows(browser, tab, work, 4)
        press(browser, tab, "Home")
        wait_viewer_shows(browser, tab, work, 0)
        press(browser, tab, "ArrowRight")
        wait_viewer_shows(browser, tab, work, 1)
        press(browser, tab, "Escape")
        browser.wait_value(
            tab,
            "[document.getElementById('viewer').hidden, Array.prototype.indexOf.call("
            "document.querySelectorAll('.sheet a'), document.activeElement)]",
            [True, 1],
            "the viewer closed, the focus on the link it showed",
        )
        check_tab_reaches_every_link(browser, tab)

        # On a phone, then a page of many picks.
        open_page(browser, tab, url, 390, 844, phone=True)
        check_phone_layout(browser, tab)
        check_phone_viewer_and_picks(browser, tab, work, url)
        check_copy_picks(browser, tab, work)

        # Without scripts, a click follows the link to the picture itself.
        # The picks bar shows only with scripts, so the thumbnail is found again.
        browser.call("Emulation.setScriptExecutionDisabled", {"value": True}, tab)
        open_page(browser, tab, url, 800)
        click(browser, tab, *link_centre(browser, tab, 2))
        expected = file_url(work / PICTURES[2][0])
        deadline = time.monotonic() + 30
        shown = None
        while time.monotonic() < deadline:
            info = browser.call("Target.getTargetInfo", {"targetId": page})["targetInfo"]
            shown = info.get("url", "")
            if same_url(shown, expected):
                break
            time.sleep(0.05)
        else:
            raise Failure(f"without scripts the third link led to {shown}, not {expected}")
    finally:
        browser.close()


def main():
    return run_test(
        run,
        __doc__,
        "the gallery fits a desktop and a phone, its viewer opens, steps and closes,"
        " and its picks are kept and copied",
    )


if __name__ == "__main__":
    sys.exit(main())
