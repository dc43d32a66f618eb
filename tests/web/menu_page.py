#!/usr/bin/python3
"""The game's page in headless Chromium draws the menu (its pixels read back from a screenshot) and takes a click.

Arguments: the folder of the built page, the screenshot to write. Serves the folder on a free loopback port,
opens the page in a fresh headless Chromium (WebDriver), waits until the canvas has been drawn, and checks the
picture: the letterboxed design area filled by the menu's background, with the light ink of its labels on it,
and black bars beside it; then clicks Play and waits for the button to give way. Exits 77 (skipped) when the
page, Chromium or its driver is missing."""

import functools
import http.server
import sys
import threading

import pagetools as pt  # first: it skips the test when Selenium is missing
from pagetools import DRAWN, PIXEL, pixels_of
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.support.ui import WebDriverWait


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm"}

    def log_message(self, *args):
        pass


def serve(folder):
    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


# A point of the menu's Play button beside its label and above the next panel's buttons, as fractions of the
# page (600 x 800 here, the upright design area filling its height).
PLAY_BUTTON = (0.38, 0.422)


def main():
    folder, screenshot = sys.argv[1], sys.argv[2]
    pt.skip_unless_ready(folder)
    server = serve(folder)
    try:
        # Taller than wide, so the design area stands upright, but wider than its shape, so that bars lie
        # beside it.
        with pt.chromium(600, 800) as driver:
            driver.get("http://127.0.0.1:%d/" % server.server_address[1])
            try:
                WebDriverWait(driver, 30, poll_frequency=0.05).until(lambda d: d.execute_script(DRAWN))
            except TimeoutException:
                print("the page never drew on its canvas; its log: %s" % driver.get_log("browser"))
                return 1
            png = driver.get_screenshot_as_png()
            with open(screenshot, "wb") as out:
                out.write(png)
            logs = [entry["message"] for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]
            # A click on Play reaches the game through the canvas's pointer events: the button gives way to
            # the next panel.
            play = driver.execute_script(PIXEL, *PLAY_BUTTON)
            canvas = driver.find_element("id", "pellandry")
            ActionChains(driver).move_to_element_with_offset(
                canvas, round(canvas.size["width"] * (PLAY_BUTTON[0] - 0.5)),
                round(canvas.size["height"] * (PLAY_BUTTON[1] - 0.5))).click().perform()
            try:
                WebDriverWait(driver, 10, poll_frequency=0.05).until(
                    lambda d: d.execute_script(PIXEL, *PLAY_BUTTON) != play)
            except TimeoutException:
                logs.append("a click on Play changed nothing (the pixel stays %s)" % play)
    finally:
        server.shutdown()

    rows = pixels_of(png)
    height, width = len(rows), len(rows[0])
    failures = []
    if logs:
        failures.append("the page failed: %s" % logs)
    # The design area is 1080 x 1920 letterboxed into the page: 450 pixels wide here, centred.
    area_width = round(height * 1080 / 1920)
    left = (width - area_width) // 2
    for x in (5, width - 6):
        if any(rows[y][x] != (0, 0, 0) for y in range(0, height, 7)):
            failures.append("the bar at x=%d is not black" % x)
    inside = [rows[y][x] for y in range(0, height, 4) for x in range(left + 4, left + area_width - 4, 4)]
    background = max(set(inside), key=inside.count)
    if background == (0, 0, 0) or inside.count(background) < len(inside) // 3:
        failures.append("no background fills the design area (commonest colour %s)" % (background,))
    light = sum(1 for p in inside if min(p) > 200)
    if light < 20:
        failures.append("no light label ink on the menu (%d light pixels)" % light)
    for failure in failures:
        print(failure)
    print("screenshot: %s (%dx%d), background %s, %d light pixels" % (screenshot, width, height, background, light))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
