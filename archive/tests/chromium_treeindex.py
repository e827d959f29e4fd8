#!/usr/bin/env python3
"""Opens a tree's top page and a folder's page in headless Chromium at a phone's width.

Usage: chromium_treeindex.py <tree_fixture> <folder of chromium_mappage.py>

The fixture program builds the sample tree's sheets, pages and top page into a fresh folder.
The top page holds no script and no outside resource; in the browser every preview loads,
every link of it and of a folder's page (up, previous, next) leads to a file that is there, and the top page fits 360 pixels without scrolling
sideways. Exits 77 (skipped) when no Chromium is installed.
"""

import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.parse


def load_browser_module(folder):
    sys.path.insert(0, folder)
    import chromium_mappage  # noqa: E402

    return chromium_mappage


def open_page(browser, tab, url, width):
    browser.call(
        "Emulation.setDeviceMetricsOverride",
        {"width": width, "height": 800, "deviceScaleFactor": 1, "mobile": True},
        tab,
    )
    browser.call("Page.navigate", {"url": url}, tab)
    browser.wait_value(
        tab,
        "location.href + ' ' + document.readyState + ' '"
        " + Array.from(document.images).every(i => i.complete)",
        url + " complete true",
        "the page loading",
    )


def linked_files(browser, tab, mod):
    """Every link's target, which must be a local file that is there."""
    hrefs = browser.evaluate(tab, "Array.from(document.links, a => a.href)")
    files = []
    for href in hrefs:
        parsed = urllib.parse.urlparse(href)
        if parsed.scheme != "file":
            raise mod.Failure(f"a link leaves the disk: {href}")
        path = pathlib.Path(urllib.parse.unquote(parsed.path))
        if not path.is_file():
            raise mod.Failure(f"a link leads to nothing: {href}")
        files.append(path)
    return files


def run(fixture, mod, chromium, work):
    subprocess.run([fixture, str(work)], check=True)
    out = work / "out"
    index = out / "index.html"
    folder_page = out / "2019" / "06-12" / "06-12_index.html"
    text = index.read_text(encoding="utf-8")
    if re.search(r"<script|\bon[a-z]+=|https?:|//[a-z]", text, re.IGNORECASE):
        raise mod.Failure("the top page holds script or an outside resource")

    browser = mod.Browser(chromium, work / "profile")
    try:
        target = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        tab = browser.call("Target.attachToTarget", {"targetId": target, "flatten": True})[
            "sessionId"
        ]
        open_page(browser, tab, mod.file_url(index), 360)
        previews = browser.evaluate(
            tab, "Array.from(document.images, i => [i.naturalWidth, i.getBoundingClientRect().right])"
        )
        if len(previews) != 6 or any(width != 320 for width, _ in previews):
            raise mod.Failure(f"previews not all shown: {previews!r}")
        fit = browser.evaluate(
            tab,
            "[document.documentElement.scrollWidth, document.documentElement.clientWidth]",
        )
        if fit[0] > fit[1] or any(right > fit[1] for _, right in previews):
            raise mod.Failure(f"the top page does not fit 360 pixels: {fit!r} {previews!r}")
        pages = linked_files(browser, tab, mod)
        if folder_page not in pages or len(set(pages)) != 6:
            raise mod.Failure(f"the top page links {pages!r}")

        open_page(browser, tab, mod.file_url(folder_page), 360)
        targets = linked_files(browser, tab, mod)
        if index not in targets or len(targets) != 3:
            raise mod.Failure(f"the folder's page links {targets!r}")
    finally:
        browser.close()


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    mod = load_browser_module(sys.argv[2])
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        print("SKIP: no chromium installed", file=sys.stderr)
        return 77
    with tempfile.TemporaryDirectory() as work:
        try:
            run(sys.argv[1], mod, chromium, pathlib.Path(work))
        except mod.Failure as failure:
            print("FAIL:", failure, file=sys.stderr)
            return 1
    print("PASS: the top page and a folder's page load offline, every link leads to a file")
    return 0


if __name__ == "__main__":
    sys.exit(main())
