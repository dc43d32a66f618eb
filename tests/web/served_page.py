"""The game's page served by pellandry-relay --web-root, in headless Chromium: what the browser tests that go
through the relay share. A test starts the relay on a free loopback port, opens browsers on a fresh profile
each, and waits for states of the page (never for a guessed time)."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

import pagetools
from pagetools import CHROMIUM, DRIVER, DRAWN, PIXEL, PIXEL_FUNCTION  # noqa: F401 (shared with the tests)

try:
    from selenium import webdriver
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    webdriver = None

DESIGN = (1080, 1920)


def skip_unless_ready(folder, relay):
    """Exits 77 (skipped) when the page, the relay, Chromium or its driver is missing."""
    if webdriver is None:
        print("python3-selenium is missing: skipped")
        sys.exit(77)
    if not os.path.isfile(os.path.join(folder, "index.html")):
        print("no built page in %s: skipped" % folder)
        sys.exit(77)
    if not os.access(relay, os.X_OK):
        print("no relay at %s: skipped" % relay)
        sys.exit(77)
    if CHROMIUM is None or DRIVER is None:
        print("chromium or chromedriver is missing: skipped")
        sys.exit(77)


class Relay:
    """pellandry-relay serving `folder` on a free loopback port, until stop()."""

    def __init__(self, binary, folder):
        self.process = subprocess.Popen([binary, "--web-root", folder, "--listen", "127.0.0.1:0"],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, text=True)
        self.port = None
        for line in self.process.stderr:
            found = re.search(r"listening on 127\.0\.0\.1:(\d+)", line)
            if found:
                self.port = int(found.group(1))
                break
        if self.port is None:
            raise RuntimeError("the relay ended before it listened (status %s)" % self.process.wait())
        # Its further lines are drained so that a full pipe never stalls it.
        self.drain = subprocess.Popen(["cat"], stdin=self.process.stderr, stdout=subprocess.DEVNULL)

    def url(self, path=""):
        return "http://127.0.0.1:%d/%s" % (self.port, path)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
        self.process.wait()
        self.drain.wait()


class Browsers:
    """Headless Chromium windows, each on a profile of its own unless it is given one; quit() ends them all."""

    def __init__(self):
        self.drivers = []
        self.profiles = []

    def open(self, width=600, height=900, profile=None):
        if profile is None:
            profile = tempfile.mkdtemp(prefix="pellandry-chromium-")
            self.profiles.append(profile)
        driver = pagetools.open_chromium(width, height, profile)
        self.drivers.append(driver)
        return driver

    def quit(self):
        for driver in self.drivers:
            try:
                driver.quit()
            except Exception:  # a browser that already ended
                pass
        for profile in self.profiles:
            shutil.rmtree(profile, ignore_errors=True)


def wait_until(driver, condition, seconds=30):
    """Whether `condition(driver)` came true within `seconds`, polled."""
    from selenium.common.exceptions import TimeoutException
    try:
        WebDriverWait(driver, seconds, poll_frequency=0.05).until(condition)
        return True
    except TimeoutException:
        return False


def wait_drawn(driver, seconds=30):
    return wait_until(driver, lambda d: d.execute_script(DRAWN), seconds)


def design_point(driver, x, y):
    """The page's point (CSS pixels, from the canvas's centre) of the design point (x, y), measured from the
    design area's centre with y up, as the screens place their nodes."""
    canvas = driver.find_element("id", "pellandry")
    width, height = canvas.size["width"], canvas.size["height"]
    scale = min(width / DESIGN[0], height / DESIGN[1])
    return canvas, round(x * scale), round(-y * scale)


def click_design(driver, x, y):
    canvas, dx, dy = design_point(driver, x, y)
    ActionChains(driver).move_to_element_with_offset(canvas, dx, dy).click().perform()


def pixel_at_design(driver, x, y):
    """The canvas's colour at the design point (x, y)."""
    return driver.execute_script(PIXEL_FUNCTION + """
const canvas = document.getElementById('pellandry');
const rect = canvas.getBoundingClientRect();
const scale = Math.min(rect.width / 1080, rect.height / 1920);
return pixel(0.5 + arguments[0] * scale / rect.width, 0.5 - arguments[1] * scale / rect.height);""", x, y)


def light_pixels_at_design(driver, x, y, half):
    """How many of the canvas's pixels are light within `half` design pixels of the design point (x, y)."""
    return driver.execute_script("""
const canvas = document.getElementById('pellandry');
if (!canvas || canvas.width === 0) return -1;
const scale = Math.min(canvas.width / 1080, canvas.height / 1920);
const left = Math.round(canvas.width / 2 + (arguments[0] - arguments[2]) * scale);
const top = Math.round(canvas.height / 2 - (arguments[1] + arguments[2]) * scale);
const side = Math.max(1, Math.round(2 * arguments[2] * scale));
const probe = document.createElement('canvas');
probe.width = side; probe.height = side;
const context = probe.getContext('2d');
context.drawImage(canvas, left, top, side, side, 0, 0, side, side);
const data = context.getImageData(0, 0, side, side).data;
let light = 0;
for (let i = 0; i < data.length; i += 4) if (Math.min(data[i], data[i + 1], data[i + 2]) > 160) ++light;
return light;""", x, y, half)


def console_lines(driver):
    """Every line of the page's console so far (the driver hands each over once: they are kept here)."""
    kept = getattr(driver, "pellandry_console", [])
    kept.extend(entry["message"] for entry in driver.get_log("browser"))
    driver.pellandry_console = kept
    return kept


def console_has(driver, text):
    return any(text in line for line in console_lines(driver))


# The menu's buttons on the way to a game against the computer, in design points.
MENU_PLAY = (0, 100)
NEW_GAME_SINGLE_PLAYER = (0, 300)
SETUP_PLAY = (0, -220)


def start_game_against_the_computer(driver):
    """From the menu, by clicks, to the game screen of a game against the computer; what went wrong, or None."""
    before = pixel_at_design(driver, *NEW_GAME_SINGLE_PLAYER)
    click_design(driver, *MENU_PLAY)
    if not wait_until(driver, lambda d: pixel_at_design(d, *NEW_GAME_SINGLE_PLAYER) != before, 10):
        return "Play on the menu did not open the new game's choices"
    click_design(driver, *NEW_GAME_SINGLE_PLAYER)
    if not wait_until(driver, lambda d: console_has(d, "Player Pref Difficulty"), 10):
        return "Single Player did not open the game's setup"
    click_design(driver, *SETUP_PLAY)
    if not wait_until(driver, lambda d: console_has(d, "Computer difficulty"), 10):
        return "Play in the setup did not start a game against the computer"
    return None
