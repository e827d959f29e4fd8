#!/usr/bin/env python3
"""Opens a saved gallery page in headless Chromium at two window widths and uses its viewer.

Usage: chromium_gallerypage.py <gallery_fixture>

The fixture program writes a PNG sheet of five thumbnails, its gallery page and the linked
pictures into a fresh folder. Chromium is driven over its debugging pipe as in
chromium_mappage.py. Exits 77 (skipped) when no Chromium is installed.
"""

import pathlib
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from chromium_mappage import Browser, Failure, file_url  # noqa: E402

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

KEYS = {"ArrowRight": 39, "Escape": 27, "Tab": 9, "Home": 36, "End": 35}


def same_url(a, b):
    return urllib.parse.unquote(a) == urllib.parse.unquote(b)


def press(browser, tab, key):
    for kind in ("keyDown", "keyUp"):
        browser.call(
            "Input.dispatchKeyEvent",
            {"type": kind, "key": key, "code": key, "windowsVirtualKeyCode": KEYS[key]},
            tab,
        )


def click(browser, tab, x, y):
    for kind in ("mousePressed", "mouseReleased"):
        browser.call(
            "Input.dispatchMouseEvent",
            {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1},
            tab,
        )


def open_page(browser, tab, url, width):
    browser.call(
        "Emulation.setDeviceMetricsOverride",
        {"width": width, "height": 900, "deviceScaleFactor": 1, "mobile": False},
        tab,
    )
    browser.call("Page.navigate", {"url": url}, tab)
    browser.wait_value(
        tab, "location.href + ' ' + document.readyState", url + " complete", "the page loading"
    )
    browser.wait_value(
        tab,
        "[document.images[0].complete, document.images[0].naturalWidth,"
        " document.querySelectorAll('.sheet a').length]",
        [True, SHEET[0], len(AREAS)],
        "the sheet shown with its links",
    )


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


def run(fixture, chromium, work):
    subprocess.run([fixture, str(work)], check=True)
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
        for width in (1600, 800):
            open_page(browser, tab, url, width)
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
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        print("SKIP: no chromium installed", file=sys.stderr)
        return 77
    with tempfile.TemporaryDirectory() as work:
        try:
            run(sys.argv[1], chromium, pathlib.Path(work))
        except Failure as failure:
            print("FAIL:", failure, file=sys.stderr)
            return 1
    print("PASS: the gallery fits both widths and its viewer opens, steps and closes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
