#!/usr/bin/python3
"""The page's preferences in the browser's storage, through pellandry-relay --web-root in headless Chromium.

Arguments: the folder of the built page, the relay's binary, and what to check:
  reload: a setting chosen on the menu is kept over a reload; a stored value of the wrong kind costs only its
          key (a warning in the log, the rest kept, the text as it was kept beside it); a stored text that is
          no preferences at all is put aside and the page starts from defaults.
  tabs:   a second tab says the game is open in another tab and does not start (so it cannot save over the
          first one's statistics); once the first tab closes it starts, with what the first one saved.
Exits 77 (skipped) when the page, the relay, Chromium or its driver is missing."""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import served_page as page  # noqa: E402

KEY = "pellandry.prefs"
# The settings' two toggles under the main menu, and the inside of the check box at the left of the first one
# (its tick, when on).
FOUR_COLOUR_TOGGLE = (0, -640)
SOUND_TOGGLE = (0, -740)
FOUR_COLOUR_BOX = (-245, -640, 12)


def ticked(driver):
    return page.light_pixels_at_design(driver, *FOUR_COLOUR_BOX) > 0


def stored(driver, key=KEY):
    text = driver.execute_script("return window.localStorage.getItem(arguments[0]);", key)
    return None if text is None else json.loads(text)


def keys_starting(driver, prefix):
    return driver.execute_script(
        "const out = {}; for (let i = 0; i < localStorage.length; ++i) { const k = localStorage.key(i);"
        " if (k.startsWith(arguments[0])) out[k] = localStorage.getItem(k); } return out;", prefix)


def load(driver, url, failures):
    driver.get(url)
    if not page.wait_drawn(driver):
        failures.append("the page never drew: %s" % page.console_lines(driver))
        return False
    return True


def check_reload(relay, browsers, failures):
    driver = browsers.open()
    if not load(driver, relay.url(), failures):
        return
    if ticked(driver):
        failures.append("the four-colour deck is on in a fresh browser")
    page.click_design(driver, *FOUR_COLOUR_TOGGLE)
    if not page.wait_until(driver, lambda d: (stored(d) or {}).get("fourColourDeck") == 1, 10):
        failures.append("the four-colour deck was never stored: %s" % stored(driver))
        return
    if not page.wait_until(driver, ticked, 10):
        failures.append("the check box did not show the four-colour deck on")
    driver.refresh()
    if not page.wait_drawn(driver) or not page.wait_until(driver, ticked, 10):
        failures.append("after a reload the four-colour deck shows off")

    # A value of the wrong kind: only it is lost.
    damaged = '{"fourColourDeck": 1, "soundMuted": 2.5, "player1Name": "Ann"}'
    driver.execute_script("localStorage.clear(); localStorage.setItem(arguments[0], arguments[1]);", KEY, damaged)
    driver.refresh()
    if not page.wait_drawn(driver):
        failures.append("the page with a damaged store never drew")
        return
    warning = "Preference \\\"soundMuted\\\" in the browser's storage (pellandry.prefs) is neither"
    if not page.console_has(driver, warning):
        failures.append("no warning named the damaged key")
    if not page.wait_until(driver, ticked, 10):
        failures.append("the four-colour deck beside the damaged key was lost")
    page.click_design(driver, *SOUND_TOGGLE)
    if not page.wait_until(driver, lambda d: isinstance((stored(d) or {}).get("soundMuted"), int), 10):
        failures.append("the sound setting was never stored again: %s" % stored(driver))
    elif {k: v for k, v in stored(driver).items() if k != "soundMuted"} != {"fourColourDeck": 1, "player1Name": "Ann"}:
        failures.append("the entries beside the damaged one changed: %s" % stored(driver))
    if list(keys_starting(driver, KEY + ".original-").values()) != [damaged]:
        failures.append("the damaged text was not kept beside the store: %s" % keys_starting(driver, KEY + "."))

    # Text that is no preferences: put aside whole, defaults.
    driver.execute_script("localStorage.clear(); localStorage.setItem(arguments[0], '{not json');", KEY)
    driver.refresh()
    if not page.wait_drawn(driver):
        failures.append("the page with an unreadable store never drew")
        return
    aside = keys_starting(driver, KEY + ".unreadable-")
    if list(aside.values()) != ["{not json"] or stored(driver) is not None:
        failures.append("the unreadable store was not put aside: %s" % keys_starting(driver, KEY))
    if ticked(driver):
        failures.append("an unreadable store did not start from defaults")


def check_tabs(relay, browsers, failures):
    driver = browsers.open()
    if not load(driver, relay.url(), failures):
        return
    first = driver.current_window_handle
    page.click_design(driver, *FOUR_COLOUR_TOGGLE)
    if not page.wait_until(driver, lambda d: (stored(d) or {}).get("fourColourDeck") == 1, 10):
        failures.append("the first tab never stored its setting")
        return

    driver.switch_to.new_window("tab")
    driver.get(relay.url())
    notice = "const n = document.getElementById('elsewhere'); return n !== null && !n.hidden;"
    if not page.wait_until(driver, lambda d: d.execute_script(notice), 30):
        failures.append("the second tab never said that the game is open in another tab")
        return
    if driver.execute_script("return Module.calledRun === true;"):
        failures.append("the second tab started the game beside the first")
    if not page.console_has(driver, "open in another tab"):
        failures.append("the second tab's log does not say why it waits")
    screenshot = os.environ.get("PELLANDRY_SCREENSHOT")
    if screenshot:
        driver.save_screenshot(screenshot)

    second = driver.current_window_handle
    driver.switch_to.window(first)
    driver.close()
    driver.switch_to.window(second)
    if not page.wait_drawn(driver) or driver.execute_script(notice):
        failures.append("the second tab did not start once the first one closed")
    elif not page.wait_until(driver, ticked, 10):
        failures.append("the second tab did not start from what the first one saved")


def main():
    folder, relay_binary, what = sys.argv[1:4]
    page.skip_unless_ready(folder, relay_binary)
    relay = page.Relay(relay_binary, folder)
    browsers = page.Browsers()
    failures = []
    try:
        {"reload": check_reload, "tabs": check_tabs}[what](relay, browsers, failures)
    finally:
        browsers.quit()
        relay.stop()
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
