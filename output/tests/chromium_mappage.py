#!/usr/bin/env python3
"""Opens a saved map page in headless Chromium and clicks its areas.

Usage: chromium_mappage.py <mappage_fixture>

The fixture program writes a sheet, its page and the linked pictures into a fresh folder, and
links a video clip that the ffmpeg program makes, which the pop-up must play as it shows a
picture.
Chromium runs with a fresh profile and is driven over --remote-debugging-pipe, so no network
port is opened at all. Exits 77 (skipped) when no Chromium is installed.
"""

import fcntl
import json
import os
import pathlib
import select
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

TIMEOUT = 30  # seconds for any one wait
SCREEN = (1600, 1200)


class Failure(Exception):
    pass


class Browser:
    """The DevTools protocol over the pipe: requests on fd 3, answers on fd 4, NUL-separated."""

    def __init__(self, executable, profile):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()

        def wire_pipe():
            # Copies above 10 first, so that neither end is overwritten by the other's dup2.
            reader = fcntl.fcntl(to_browser_r, fcntl.F_DUPFD, 10)
            writer = fcntl.fcntl(from_browser_w, fcntl.F_DUPFD, 10)
            os.dup2(reader, 3)
            os.dup2(writer, 4)
            os.close(reader)
            os.close(writer)

        self.process = subprocess.Popen(
            [
                executable,
                "--headless",
                "--no-sandbox",
                "--disable-gpu",
                "--disable-background-networking",
                "--disable-component-update",
                "--disable-sync",
                "--no-first-run",
                "--no-default-browser-check",
                "--screen-info={0,0 %dx%d}" % SCREEN,
                "--remote-debugging-pipe",
                "--user-data-dir=" + str(profile),
                "about:blank",
            ],
            stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
            preexec_fn=wire_pipe,
            pass_fds=(3, 4),
        )
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.next_id = 0
        self.buffer = b""
        self.events = []

    def _read_message(self, deadline):
        while b"\0" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failure("Chromium did not answer in time")
            ready, _, _ = select.select([self.from_browser], [], [], left)
            if ready:
                chunk = os.read(self.from_browser, 65536)
                if not chunk:
                    raise Failure("Chromium closed its debugging pipe")
                self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, tab=None):
        self.next_id += 1
        request = {"id": self.next_id, "method": method, "params": params or {}}
        if tab:
            request["sessionId"] = tab
        os.write(self.to_browser, json.dumps(request).encode() + b"\0")
        deadline = time.monotonic() + TIMEOUT
        while True:
            message = self._read_message(deadline)
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise Failure(f"{method}: {message['error']}")
                return message.get("result", {})
            self.events.append(message)

    def wait_event(self, accept, what):
        deadline = time.monotonic() + TIMEOUT
        while True:
            for i, event in enumerate(self.events):
                if accept(event):
                    return self.events.pop(i)
            try:
                self.events.append(self._read_message(deadline))
            except Failure as failure:
                raise Failure(f"waiting for {what}: {failure}") from None

    def evaluate(self, tab, expression):
        result = self.call(
            "Runtime.evaluate",
            {"expression": expression, "returnByValue": True, "awaitPromise": True},
            tab,
        )
        if "exceptionDetails" in result:
            raise Failure(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_value(self, tab, expression, expected, what):
        deadline = time.monotonic() + TIMEOUT
        value = None
        while time.monotonic() < deadline:
            value = self.evaluate(tab, expression)
            if value == expected:
                return
            time.sleep(0.05)
        raise Failure(f"{what}: expected {expected!r}, got {value!r}")

    def close(self):
        try:
            self.call("Browser.close")
        except Failure:
            pass
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)


def file_url(path):
    return pathlib.Path(path).as_uri()


def click_area(browser, tab, index):
    """A real mouse click in the middle of the page's area number index."""
    point = browser.evaluate(
        tab,
        f"""(() => {{
            const area = document.querySelectorAll('area')[{index}];
            const c = area.coords.split(',').map(Number);
            const r = document.images[0].getBoundingClientRect();
            return [r.left + (c[0] + c[2]) / 2, r.top + (c[1] + c[3]) / 2];
        }})()""",
    )
    for kind in ("mousePressed", "mouseReleased"):
        browser.call(
            "Input.dispatchMouseEvent",
            {"type": kind, "x": point[0], "y": point[1], "button": "left", "clickCount": 1},
            tab,
        )


def check_popup(browser, page_target, expected_url, size, picture_size, clip=False):
    def popup_at_url(event):
        info = event.get("params", {}).get("targetInfo", {})
        return (
            event.get("method") in ("Target.targetCreated", "Target.targetInfoChanged")
            and info.get("type") == "page"
            and info.get("targetId") != page_target
            and urllib.parse.unquote(info.get("url", "")) == urllib.parse.unquote(expected_url)
        )

    event = browser.wait_event(popup_at_url, "a pop-up showing " + expected_url)
    popup = event["params"]["targetInfo"]["targetId"]
    tab = browser.call("Target.attachToTarget", {"targetId": popup, "flatten": True})[
        "sessionId"
    ]
    # The picture itself must have loaded: the link reached the file. The browser plays a clip
    # in a video element of its own: it must be ready to play.
    if clip:
        browser.wait_value(
            tab,
            "(() => { const v = document.querySelector('video');"
            " return v && v.readyState >= HTMLMediaElement.HAVE_FUTURE_DATA"
            " ? [v.videoWidth, v.videoHeight] : null; })()",
            list(picture_size),
            "the clip in the pop-up",
        )
    else:
        browser.wait_value(
            tab,
            "document.images.length == 1 && document.images[0].complete "
            "? [document.images[0].naturalWidth, document.images[0].naturalHeight] : null",
            list(picture_size),
            "the picture in the pop-up",
        )
    if size:
        # A fresh window takes the recorded size, centred on the screen; headless Chromium
        # gives its content area one pixel less height than asked for.
        width, height = size
        placed = browser.evaluate(tab, "[innerWidth, innerHeight, screenX, screenY]")
        if (
            placed[0] != width
            or not height - 1 <= placed[1] <= height
            or placed[2:] != [(SCREEN[0] - width) // 2, (SCREEN[1] - height) // 2]
        ):
            raise Failure(f"pop-up for {width}x{height} placed as {placed!r}")
    browser.call("Target.detachFromTarget", {"sessionId": tab})
    return popup


def run(fixture, chromium, work):
    clip = work / "Pics" / "walk #2.mp4"
    clip.parent.mkdir(parents=True)
    subprocess.run(
        [
            "ffmpeg", "-v", "error", "-y", "-f", "lavfi",
            "-i", "testsrc2=size=320x240:rate=25:duration=3",
            "-c:v", "libx264", "-pix_fmt", "yuv420p", str(clip),
        ],
        check=True,
    )
    subprocess.run([fixture, str(work), str(clip)], check=True)
    page_path = work / "Out" / "sheet_index.html"
    if not page_path.is_file():
        raise Failure("the fixture wrote no page")

    browser = Browser(chromium, work / "profile")
    try:
        browser.call("Target.setDiscoverTargets", {"discover": True})
        page = browser.call("Target.createTarget", {"url": file_url(page_path)})["targetId"]
        tab = browser.call("Target.attachToTarget", {"targetId": page, "flatten": True})[
            "sessionId"
        ]
        browser.wait_value(
            tab,
            "location.href + ' ' + document.readyState",
            file_url(page_path) + " complete",
            "the page loading",
        )
        browser.wait_value(
            tab,
            "[document.images[0].complete, document.images[0].naturalWidth,"
            " document.images[0].width, document.querySelectorAll('area').length]",
            [True, 400, 400, 3],
            "the sheet shown with its three areas",
        )
        # Record what the page asks of window.open, and let it open the window all the same.
        browser.evaluate(
            tab,
            """(() => {
                window.openCalls = [];
                const open = window.open;
                window.open = function (...args) {
                    window.openCalls.push(args);
                    return open.apply(this, args);
                };
            })()""",
        )

        beach = file_url(work / "Out" / "Trip" / "Beach 1.JPG")
        tom = file_url(work / "Pics" / "Tom's #1 & co.jpg")
        click_area(browser, tab, 0)
        first = check_popup(browser, page, beach, (820, 620), (640, 480))
        click_area(browser, tab, 1)
        # The window named mywin exists now: it shows the next picture at its present size.
        second = check_popup(browser, page, tom, None, (300, 200))
        if first != second:
            raise Failure("the second area did not reuse the pop-up named mywin")
        # The clip opens in the same pop-up and plays there.
        click_area(browser, tab, 2)
        third = check_popup(browser, page, file_url(clip), None, (320, 240), clip=True)
        if third != first:
            raise Failure("the clip did not open in the pop-up named mywin")

        calls = browser.evaluate(
            tab, "window.openCalls.map(c => [c[1], c[2].split(',').slice(0, 2).join()])"
        )
        expected = [
            ["mywin", "width=820,height=620"],
            ["mywin", "width=500,height=400"],
            ["mywin", "width=340,height=260"],
        ]
        if calls != expected:
            raise Failure(f"window.open calls: expected {expected!r}, got {calls!r}")
    finally:
        browser.close()


def run_test(run, doc, passed):
    """The exit status of a test script: run(fixture, chromium, work folder) on the one
    argument, 77 (skipped) without Chromium, 1 with the failure on standard error."""
    if len(sys.argv) != 2:
        print(doc, file=sys.stderr)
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
    print("PASS:", passed)
    return 0


def main():
    return run_test(run, __doc__, "the page shows the sheet and its areas open their pictures and clip")


if __name__ == "__main__":
    sys.exit(main())
