#!/usr/bin/env python3
"""Plays a video clip in a saved gallery page's viewer in headless Chromium.

Usage: chromium_galleryclip.py <gallery_fixture>

The ffmpeg program makes a short H.264 clip; the fixture program writes a gallery page of two
pictures with the clip between them. The viewer must play the clip in its video element (the
element reaches "canplay"), move on to the pictures with the arrows, and stop the clip when it
moves away. Exits 77 (skipped) when no Chromium is installed.
"""

import pathlib
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from chromium_mappage import Browser, Failure, file_url, run_test  # noqa: E402
from chromium_gallerypage import KEYS, click, press, same_url  # noqa: E402

KEYS["ArrowLeft"] = 37

CLIP = "Pics/walk #1 & co.mp4"
CLIP_SIZE = (320, 240)
PICTURES = ["Out/Trip/Beach 1.JPG", CLIP, "Pics/Tom's #1 & co.jpg"]

# What the viewer shows: which element, its source, and the clip's state.
STATE = """(() => {
    const picture = document.getElementById('viewer-picture');
    const clip = document.getElementById('viewer-clip');
    return {
        hidden: document.getElementById('viewer').hidden,
        picture: picture.hidden ? null : picture.src,
        clip: clip.hidden ? null : clip.src,
        clipSource: clip.getAttribute('src'),
        paused: clip.paused,
        canplay: window.canplay,
        size: [clip.videoWidth, clip.videoHeight],
    };
})()"""


def state(browser, tab):
    return browser.evaluate(tab, STATE)


def wait_clip_plays(browser, tab, work):
    """The clip in the viewer, the picture hidden, and canplay reached for the clip."""
    browser.wait_value(
        tab,
        "window.canplay.length > 0 && !document.getElementById('viewer-clip').hidden",
        True,
        "the clip reaching canplay in the viewer",
    )
    shown = state(browser, tab)
    if shown["picture"] is not None or not same_url(shown["clip"], file_url(work / CLIP)):
        raise Failure(f"the viewer shows {shown!r}, not the clip alone")
    if not same_url(shown["canplay"][-1], file_url(work / CLIP)):
        raise Failure(f"canplay came for {shown['canplay']!r}")
    if shown["size"] != list(CLIP_SIZE):
        raise Failure(f"the clip plays at {shown['size']!r}")


def wait_picture_shown(browser, tab, work, index):
    expected = file_url(work / PICTURES[index])
    browser.wait_value(
        tab,
        "(() => { const p = document.getElementById('viewer-picture');"
        " return !p.hidden && p.complete && p.naturalWidth > 0; })()",
        True,
        f"the viewer showing picture {index + 1}",
    )
    shown = state(browser, tab)
    if shown["clip"] is not None or not same_url(shown["picture"], expected):
        raise Failure(f"the viewer shows {shown!r}, not {expected}")
    # Moving away stops the clip and lets go of its file.
    if not shown["paused"] or shown["clipSource"] is not None:
        raise Failure(f"the clip still plays beside picture {index + 1}: {shown!r}")


def run(fixture, chromium, work):
    (work / "Pics").mkdir(parents=True)
    subprocess.run(
        [
            "ffmpeg", "-v", "error", "-y", "-f", "lavfi",
            "-i", "testsrc2=size=%dx%d:rate=25:duration=3" % CLIP_SIZE,
            "-c:v", "libx264", "-pix_fmt", "yuv420p", str(work / CLIP),
        ],
        check=True,
    )
    subprocess.run([fixture, str(work), str(work / CLIP)], check=True)
    page_path = work / "Out" / "clips_index.html"
    if not page_path.is_file():
        raise Failure("the fixture wrote no page")
    url = file_url(page_path)

    browser = Browser(chromium, work / "profile")
    try:
        page = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        tab = browser.call("Target.attachToTarget", {"targetId": page, "flatten": True})[
            "sessionId"
        ]
        browser.call("Page.navigate", {"url": url}, tab)
        browser.wait_value(
            tab, "location.href + ' ' + document.readyState", url + " complete", "the page loading"
        )
        browser.wait_value(
            tab,
            "document.images[0].complete && document.querySelectorAll('.sheet a').length",
            len(PICTURES),
            "the sheet shown with its links",
        )
        browser.evaluate(
            tab,
            """(() => {
                window.canplay = [];
                const clip = document.getElementById('viewer-clip');
                clip.addEventListener('canplay', () => window.canplay.push(clip.src));
            })()""",
        )
        rect = browser.evaluate(
            tab,
            "(() => { const r = document.querySelectorAll('.sheet a')[1]"
            ".getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()",
        )
        click(browser, tab, *rect)
        wait_clip_plays(browser, tab, work)

        # Played (as the user's own click on its controls would), then left with the arrow.
        result = browser.call(
            "Runtime.evaluate",
            {
                "expression": "document.getElementById('viewer-clip').play()"
                ".then(() => !document.getElementById('viewer-clip').paused)",
                "awaitPromise": True,
                "returnByValue": True,
                "userGesture": True,
            },
            tab,
        )
        if result.get("result", {}).get("value") is not True:
            raise Failure(f"the clip does not play: {result!r}")
        press(browser, tab, "ArrowRight")
        wait_picture_shown(browser, tab, work, 2)

        # Back to the clip, and on past it the other way.
        browser.evaluate(tab, "window.canplay = []")
        press(browser, tab, "ArrowLeft")
        wait_clip_plays(browser, tab, work)
        press(browser, tab, "Home")
        wait_picture_shown(browser, tab, work, 0)

        press(browser, tab, "Escape")
        browser.wait_value(
            tab,
            "(() => { const c = document.getElementById('viewer-clip');"
            " return document.getElementById('viewer').hidden && c.paused"
            " && !c.hasAttribute('src'); })()",
            True,
            "the viewer closed with the clip stopped",
        )
    finally:
        browser.close()


def main():
    return run_test(
        run,
        __doc__,
        "the gallery's viewer plays the clip and moves on from it",
    )


if __name__ == "__main__":
    sys.exit(main())
