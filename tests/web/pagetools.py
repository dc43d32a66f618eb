"""What the browser tests share: the relay serving the built page on a free loopback port, a fresh headless
Chromium (WebDriver), the page's scene report, waits for a state with a bound, and the canvas's pixels."""

import contextlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
except ImportError:
    print("python3-selenium is missing: skipped")
    sys.exit(77)

CHROMIUM = shutil.which("chromium")
DRIVER = shutil.which("chromedriver")


def skip_unless_ready(folder, relay=None):
    """Exits 77 (skipped) when the built page, the relay, Chromium or its driver is missing."""
    if not os.path.isfile(os.path.join(folder, "index.html")):
        print("no built page in %s: skipped" % folder)
        sys.exit(77)
    if relay is not None and not os.access(relay, os.X_OK):
        print("no relay at %s: skipped" % relay)
        sys.exit(77)
    if CHROMIUM is None or DRIVER is None:
        print("chromium or chromedriver is missing: skipped")
        sys.exit(77)


@contextlib.contextmanager
def relay_serving(relay, folder):
    """pellandry-relay serving `folder` on a free loopback port; yields the page's address."""
    process = subprocess.Popen([relay, "--listen", "127.0.0.1:0", "--web-root", folder],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        address = None
        for line in process.stderr:
            if "listening on " in line:
                address = line.rsplit("listening on ", 1)[1].split()[0]
                break
        if address is None:
            raise RuntimeError("the relay ended before it listened (exit %s)" % process.wait())
        # The relay's later lines would fill the pipe: read them away.
        threading.Thread(target=process.stderr.read, daemon=True).start()
        yield "http://%s/" % address
    finally:
        process.terminate()
        process.wait()


def open_chromium(width, height, profile, scale=1):
    """Headless Chromium with a window of `width` x `height` CSS pixels at `scale`, on the profile folder given;
    the page's console kept for the tests to read."""
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 # Many pages may run side by side in the tests: none is throttled as if in the background.
                 "--disable-renderer-backgrounding", "--disable-background-timer-throttling",
                 "--disable-backgrounding-occluded-windows",
                 "--user-data-dir=" + profile, "--window-size=%d,%d" % (width, height),
                 "--force-device-scale-factor=%g" % scale, "--hide-scrollbars"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(DRIVER), options=options)


@contextlib.contextmanager
def chromium(width, height, scale=1):
    """A fresh headless Chromium with a window of `width` x `height` CSS pixels at `scale`."""
    profile = tempfile.mkdtemp(prefix="pellandry-chromium-")
    driver = open_chromium(width, height, profile, scale)
    try:
        yield driver
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def wait_for(driver, what, condition, seconds=30):
    """The first true value of condition(driver), polled; a clear failure naming `what` after `seconds`."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition(driver)
        if value:
            return value
        if time.monotonic() > deadline:
            shown = scene(driver)
            lines = [entry["message"] for entry in driver.get_log("browser")]
            raise AssertionError("waited %gs for %s; the page showed %s (%s, %s); the last of its log: %s" % (
                seconds, what, (shown or {}).get("screen"), [n["name"] for n in (shown or {}).get("nodes", [])
                                                            if n.get("text") or n["name"].endswith("Btn")],
                (shown or {}).get("match"), lines[-12:]))
        time.sleep(0.05)


def scene(driver):
    """The page's report: {"screen", "nodes": [{name, parent, x, y, w, h, text?}], "match"?}, or None early."""
    text = driver.execute_script("return window.pellandryScene ? JSON.stringify(window.pellandryScene()) : null;")
    return json.loads(text) if text else None


def node(report, name, parent=None):
    """The first drawn node of that name (and parent), or None."""
    for n in report["nodes"] if report else []:
        if n["name"] == name and (parent is None or n["parent"] == parent):
            return n
    return None


def severe_logs(driver):
    return [entry["message"] for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]


# The colour of the canvas's pixel at fractions of its width and height, or null before it has a size.
PIXEL_FUNCTION = """
function pixel(fx, fy) {
  const canvas = document.getElementById('pellandry');
  if (!canvas || canvas.width === 0) return null;
  const probe = document.createElement('canvas');
  probe.width = 1; probe.height = 1;
  const context = probe.getContext('2d');
  context.drawImage(canvas, Math.floor(canvas.width * fx), Math.floor(canvas.height * fy), 1, 1, 0, 0, 1, 1);
  return Array.from(context.getImageData(0, 0, 1, 1).data.slice(0, 3));
}
"""
PIXEL = PIXEL_FUNCTION + "return pixel(arguments[0], arguments[1]);"
# The canvas has been drawn once its centre is no longer the black it starts as.
DRAWN = PIXEL_FUNCTION + "const p = pixel(0.5, 0.5); return p !== null && p[0] + p[1] + p[2] > 30;"


def pixels_of(png):
    """The RGB rows of a PNG screenshot (8-bit RGB or RGBA, as Chromium writes them)."""
    import struct
    import zlib
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    at, data, width, height, channels = 8, b"", 0, 0, 0
    while at < len(png):
        length, kind = struct.unpack(">I4s", png[at:at + 8])
        body = png[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), "unexpected PNG format"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            data += body
        at += 12 + length
    raw = zlib.decompress(data)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                guess = left + up - corner
                pa, pb, pc = abs(guess - left), abs(guess - up), abs(guess - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return rows


# [A phone] 390 x 844 CSS pixels at a pixel ratio of 3, touches through DevTools.
PHONE = {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True}


def emulate_phone(driver, portrait=True):
    metrics = dict(PHONE)
    if not portrait:
        metrics["width"], metrics["height"] = PHONE["height"], PHONE["width"]
    metrics["screenOrientation"] = {"type": "portraitPrimary" if portrait else "landscapePrimary",
                                    "angle": 0 if portrait else 90}
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", metrics)
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})


def css_point(driver, n):
    """The centre of a reported node (canvas pixels) in the page's CSS pixels."""
    ratio = driver.execute_script(
        "const c = document.getElementById('pellandry'); return c.getBoundingClientRect().width / c.width;")
    return n["x"] * ratio, n["y"] * ratio


def touch(driver, kind, x=None, y=None):
    points = [] if kind == "touchEnd" else [{"x": x, "y": y, "id": 1, "radiusX": 4, "radiusY": 4, "force": 1}]
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})


def tap(driver, x, y):
    touch(driver, "touchStart", x, y)
    touch(driver, "touchEnd")


def drag(driver, start, end, steps=8):
    touch(driver, "touchStart", *start)
    for i in range(1, steps + 1):
        touch(driver, "touchMove", start[0] + (end[0] - start[0]) * i / steps, start[1] + (end[1] - start[1]) * i / steps)
    touch(driver, "touchEnd")


def click(driver, x, y):
    """A mouse click at CSS pixels (x, y) of the page."""
    for kind in ("mousePressed", "mouseReleased"):
        driver.execute_cdp_cmd("Input.dispatchMouseEvent",
                               {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})


def press_through(driver, press, names, seconds=30):
    """Presses each named node in turn, each until the next one is drawn: a press in the page's first frames
    may land before the menu takes presses."""
    for name, after in zip(names, names[1:]):
        def pressed(d, name=name, after=after):
            report = scene(d)
            if node(report, after) is not None:
                return True
            if node(report, name) is not None:
                press(node(report, name))
            return False
        wait_for(driver, "%s to give way to %s" % (name, after), pressed, seconds)
