#!/usr/bin/python3
"""The house banner on the page's game screen, through pellandry-relay --web-root in headless Chromium: the
banners' list served beside the page is shown, and a click on a banner with a link opens the link in a new
tab that knows nothing of the game's (noopener), while the game's tab stays where it is.

Arguments: the folder of the built page, the relay's binary. The page is served from a copy whose list holds
one banner, linking to a page of the same relay. Exits 77 (skipped) when the page, the relay, Chromium or its
driver is missing."""

import json
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import served_page as page  # noqa: E402

# The banner's middle, at the top of the game screen (320 x 50 units at density 3).
BANNER = (0, 875)


def main():
    folder, relay_binary = sys.argv[1:3]
    page.skip_unless_ready(folder, relay_binary)
    served = tempfile.mkdtemp(prefix="pellandry-banner-")
    shutil.copytree(folder, served, dirs_exist_ok=True)
    relay = page.Relay(relay_binary, served)
    browsers = page.Browsers()
    failures = []
    try:
        with open(os.path.join(served, "landing.html"), "w") as out:
            out.write("<!doctype html><title>Landing</title><p>Landed</p>\n")
        banner = {"text": "Visit the landing page", "background": "#1E4D8C", "foreground": "#FFFFFF",
                  "link": relay.url("landing.html")}
        with open(os.path.join(served, "house-banners.json"), "w") as out:
            json.dump([banner], out)

        driver = browsers.open()
        driver.get(relay.url())
        if not page.wait_drawn(driver):
            failures.append("the page never drew: %s" % page.console_lines(driver))
            return 1
        failure = page.start_game_against_the_computer(driver)
        if failure:
            failures.append(failure)
            return 1
        if not page.wait_until(driver, lambda d: page.console_has(d, "Visit the landing page"), 10):
            failures.append("the served banner was never shown: %s" % page.console_lines(driver))
            return 1
        game_tab = driver.current_window_handle
        page.click_design(driver, *BANNER)
        if not page.wait_until(driver, lambda d: len(d.window_handles) == 2, 10):
            failures.append("a click on the banner opened no tab")
            return 1
        if driver.current_window_handle != game_tab:
            failures.append("the game's tab gave way")
        driver.switch_to.window([h for h in driver.window_handles if h != game_tab][0])
        if not page.wait_until(driver, lambda d: d.current_url == banner["link"] and d.execute_script(
                "return document.readyState === 'complete';"), 10):
            failures.append("the new tab shows %s, not the banner's link" % driver.current_url)
        elif not driver.execute_script("return window.opener === null;"):
            failures.append("the banner's tab can reach the game's (no noopener)")
    finally:
        browsers.quit()
        relay.stop()
        shutil.rmtree(served, ignore_errors=True)
        for failure in failures:
            print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
