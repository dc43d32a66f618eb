#!/usr/bin/python3
"""The page on a phone's home screen and without a network, through pellandry-relay --web-root in headless
Chromium: the manifest names the page and its icons (PNGs of the sizes it says), the service worker and the
manifest are never cached by the relay, and once the page has been opened its service worker keeps its files:
with the relay stopped a reload draws the menu, a game against the computer starts by clicks, and Online
says that the server cannot be reached.

Arguments: the folder of the built page, the relay's binary, the screenshot to write. Exits 77 (skipped)
when the page, the relay, Chromium or its driver is missing."""

import json
import os
import struct
import sys
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pagetools as pt  # noqa: E402
import served_page as page  # noqa: E402

KEPT_COUNT = "const done = arguments[arguments.length - 1];" \
             "caches.open('pellandry-page').then(c => c.keys()).then(k => done(k.length), () => done(-1));"


def check_manifest(relay, failures):
    with urllib.request.urlopen(relay.url("manifest.webmanifest")) as answer:
        manifest = json.load(answer)
        if not answer.headers["Content-Type"].startswith("application/manifest+json"):
            failures.append("the manifest is served as %s" % answer.headers["Content-Type"])
        if answer.headers["Cache-Control"] != "no-cache":
            failures.append("the manifest may be cached: %s" % answer.headers["Cache-Control"])
    with urllib.request.urlopen(relay.url("sw.js")) as answer:
        if answer.headers["Cache-Control"] != "no-cache":
            failures.append("the service worker may be cached: %s" % answer.headers["Cache-Control"])
    for field, wanted in (("name", "Pellandry"), ("short_name", "Pellandry"), ("start_url", "./"),
                          ("display", "standalone"), ("orientation", "portrait")):
        if manifest.get(field) != wanted:
            failures.append("the manifest's %s is %r, not %r" % (field, manifest.get(field), wanted))
    if not manifest.get("theme_color") or not manifest.get("background_color"):
        failures.append("the manifest has no theme or background colour")
    purposes = set()
    for icon in manifest.get("icons", []):
        with urllib.request.urlopen(relay.url(icon["src"])) as answer:
            png = answer.read()
        width, height = struct.unpack(">II", png[16:24]) if png[:8] == b"\x89PNG\r\n\x1a\n" else (0, 0)
        if "%dx%d" % (width, height) != icon["sizes"]:
            failures.append("the icon %s is %dx%d, not %s" % (icon["src"], width, height, icon["sizes"]))
        purposes.add((icon["sizes"], icon.get("purpose", "any")))
    for wanted in (("192x192", "any"), ("512x512", "any"), ("512x512", "maskable")):
        if wanted not in purposes:
            failures.append("the manifest has no %s icon for %s" % wanted)


def check_compressed(relay, failures):
    """The program's files go out gzipped to a browser that takes gzip, with their own types."""
    for name, kind in (("pellandry.wasm", "application/wasm"), ("pellandry.js", "text/javascript")):
        asked = urllib.request.Request(relay.url(name), headers={"Accept-Encoding": "gzip"})
        with urllib.request.urlopen(asked) as answer:
            if answer.headers["Content-Encoding"] != "gzip":
                failures.append("%s is sent without gzip (%s)" % (name, answer.headers["Content-Encoding"]))
            if not answer.headers["Content-Type"].startswith(kind):
                failures.append("%s is sent as %s" % (name, answer.headers["Content-Type"]))


def check_online_unreachable(driver, failures, screenshot):
    """Offline, Online says the room server cannot be reached (no room server runs in a page)."""
    driver.refresh()
    press = lambda n: pt.click(driver, *pt.css_point(driver, n))
    try:
        pt.press_through(driver, press, ("PlayButton", "OnlineButton", "LobbyBackButton"))
        pt.wait_for(driver, "the lobby's word that the server cannot be reached", lambda d: "cannot be reached" in (
            pt.node(pt.scene(d), "LobbyStatus") or {}).get("text", ""))
        driver.save_screenshot(screenshot)
    except AssertionError as failure:
        failures.append("offline, Online: %s" % failure)


def main():
    folder, relay_binary, screenshot = sys.argv[1:4]
    page.skip_unless_ready(folder, relay_binary)
    relay = page.Relay(relay_binary, folder)
    browsers = page.Browsers()
    failures = []
    try:
        check_manifest(relay, failures)
        check_compressed(relay, failures)
        driver = browsers.open()
        driver.get(relay.url())
        if not page.wait_drawn(driver):
            failures.append("the page never drew: %s" % page.console_lines(driver))
            return 1
        if not page.wait_until(driver, lambda d: d.execute_script(
                "return navigator.serviceWorker.controller !== null;"), 30):
            failures.append("no service worker took the page: %s" % page.console_lines(driver))
            return 1
        if not page.wait_until(driver, lambda d: d.execute_async_script(KEPT_COUNT) >= 10, 30):
            failures.append("the service worker kept %d files" % driver.execute_async_script(KEPT_COUNT))
            return 1

        relay.stop()
        driver.refresh()
        if not page.wait_drawn(driver):
            failures.append("offline, the page never drew: %s" % page.console_lines(driver))
            return 1
        failure = page.start_game_against_the_computer(driver)
        driver.save_screenshot(screenshot)
        if failure:
            failures.append("offline, " + failure)
            return 1
        check_online_unreachable(driver, failures, screenshot.replace(".png", "-online.png"))
    finally:
        browsers.quit()
        relay.stop()
        for failure in failures:
            print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
