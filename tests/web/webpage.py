"""What the browser tests share: a fresh headless Chromium through WebDriver, the page's pixels read back, a
static server for the built page, and a PNG reader for screenshots."""

import functools
import http.server
import os
import shutil
import sys
import threading

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
except ImportError:
    print("python3-selenium is missing: skipped")
    sys.exit(77)

CHROMIUM = shutil.which("chromium")
DRIVER = shutil.which("chromedriver")


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm"}

    def log_message(self, *args):
        pass


def serve(folder):
    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def browser(profile, width, height):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile, "--window-size=%d,%d" % (width, height),
                 "--force-device-scale-factor=1", "--hide-scrollbars"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    return webdriver.Chrome(service=Service(DRIVER), options=options)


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


def click_design(driver, x, y):
    """Clicks the canvas at a point of the game's 1080 x 1920 design area (from its centre, y up), letterboxed
    into the page as the game draws it."""
    from selenium.webdriver.common.action_chains import ActionChains
    canvas = driver.find_element("id", "pellandry")
    width, height = canvas.size["width"], canvas.size["height"]
    scale = min(width / 1080, height / 1920)
    ActionChains(driver).move_to_element_with_offset(canvas, round(x * scale), round(-y * scale)).click().perform()


def start_relay(relay, web_root, log):
    """A relay serving `web_root` on a port of the loopback interface that it picks; (process, port)."""
    import re
    import subprocess
    process = subprocess.Popen([relay, "--listen", "127.0.0.1:0", "--web-root", web_root],
                               stderr=subprocess.PIPE, text=True)
    for line in process.stderr:
        log.append(line.rstrip())
        found = re.match(r"^pellandry-relay listening on 127\.0\.0\.1:(\d+)$", line.strip())
        if found:
            threading.Thread(target=lambda: [log.append(rest.rstrip()) for rest in process.stderr], daemon=True).start()
            return process, int(found.group(1))
    process.wait()
    raise RuntimeError("the relay did not start: %s" % "\n".join(log))
