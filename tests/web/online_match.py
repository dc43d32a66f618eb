#!/usr/bin/python3
"""An online match to its end between the page in headless Chromium and pellandry-cli, through a relay that
serves the page: the command-line player creates the game, the browser opens its invitation link, names its
player and joins, and plays every turn from the keyboard (Enter places the card on the cursor's cell, Enter
again confirms; Enter on the round summary starts the next round). Halfway through the first round the page's
connection is cut, as a failing network would, and it takes its place back. At the end both sides must have
seen the same boards and totals.

Arguments: pellandry-relay, pellandry-cli, the folder of the built page, the folder for the screenshots.
Exits 77 (skipped) when the page, Chromium or its driver is missing."""

import json
import os
import shutil
import subprocess
import sys
import tempfile

from webpage import CHROMIUM, DRAWN, DRIVER, browser, click_design, start_relay

try:
    from selenium.common.exceptions import TimeoutException
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    print("python3-selenium is missing: skipped")
    sys.exit(77)

TABLE = "return window.pellandryTable ? window.pellandryTable() : null;"
# The lobby's controls, in the design area (menus' layout in screens/MenuScreen.cpp).
NAME_FIELD = (0, 200)
JOIN_GAME = (0, -160)


def wait(driver, seconds, what, condition):
    try:
        return WebDriverWait(driver, seconds, poll_frequency=0.05).until(condition)
    except TimeoutException:
        raise AssertionError("%s did not come within %d s; the page's log: %s" %
                             (what, seconds, [entry["message"] for entry in driver.get_log("browser")][-15:]))


def key(driver, name):
    ActionChains(driver).send_keys(name).perform()


def play_to_the_end(driver, cut_at_move):
    """Presses Enter whenever the table waits for this side, each time until the table shows the press or the
    other side's move; returns the rounds as the page saw them at each summary."""
    rounds, moves, cut = [], 0, False
    state = driver.execute_script(TABLE)
    for _ in range(2000):
        if state.get("summary"):
            if not rounds or rounds[-1]["round"] != state["round"]:
                rounds.append({"round": state["round"], "board": state["board"], "totals": state["totals"]})
            if state["gameOver"]:
                return rounds
        if not cut and moves >= cut_at_move and not state.get("summary"):
            assert driver.execute_script("return window.pellandryCutConnections();") == 1, "no connection to cut"
            wait(driver, 30, "the place taken back",
                 lambda d: not d.execute_script(TABLE)["reconnecting"] and d.execute_script(TABLE)["inRoom"])
            cut = True
        before = state
        key(driver, Keys.ENTER)
        moves += 1
        state = wait(driver, 120, "a change on the table after Enter",
                     lambda d: (lambda now: now if now != before else False)(d.execute_script(TABLE)))
    raise AssertionError("the match did not end")


def main():
    relay_bin, cli_bin, folder, shots = sys.argv[1:5]
    if not os.path.isfile(os.path.join(folder, "index.html")) or not os.path.isfile(os.path.join(folder, "pellandry.wasm")):
        print("no built page in %s: skipped" % folder)
        return 77
    if CHROMIUM is None or DRIVER is None:
        print("chromium or chromedriver is missing: skipped")
        return 77
    os.makedirs(shots, exist_ok=True)
    relay_log = []
    relay, port = start_relay(relay_bin, folder, relay_log)
    work = tempfile.mkdtemp(prefix="pellandry-online-page-")
    profile = os.path.join(work, "chromium")
    host = driver = None
    try:
        host_out = open(os.path.join(work, "host.out"), "w+")
        host_err = open(os.path.join(work, "host.err"), "w+")
        host = subprocess.Popen([cli_bin, "online", "--server", "ws://127.0.0.1:%d" % port, "--create",
                                 "--difficulty", "easy", "--name", "Ada", "--json"], stdout=host_out, stderr=host_err)
        code = None
        driver = browser(profile, 900, 800)
        wait(driver, 60, "the game code", lambda d: read_code(host_out))
        code = read_code(host_out)

        driver.get("http://127.0.0.1:%d/#join=%s" % (port, code.lower()))
        wait(driver, 30, "the page's first frame", lambda d: d.execute_script(DRAWN))
        # The first time the page asks for the name; then Join Game goes straight to the invited game.
        wait(driver, 30, "the lobby", lambda d: (d.execute_script(TABLE) or {}).get("screen") == "MainMenu")
        click_design(driver, *NAME_FIELD)
        key(driver, "Bo")
        driver.save_screenshot(os.path.join(shots, "online-lobby.png"))
        click_design(driver, *JOIN_GAME)
        wait(driver, 60, "the game screen", lambda d: "board" in (d.execute_script(TABLE) or {}))
        assert driver.execute_script("return location.hash;") == "", "the invitation stays in the address"

        rounds = play_to_the_end(driver, cut_at_move=6)
        driver.save_screenshot(os.path.join(shots, "online-match.png"))
        host.wait(timeout=60)
        host_out.seek(0)
        lines = [json.loads(line) for line in host_out.read().splitlines()[1:]]
        cli_rounds = [{"round": r["round"], "board": r["board"], "totals": r["totals"]} for r in lines if "round" in r]
        end = [r for r in lines if "winner" in r]
        failures = []
        if host.returncode != 0:
            host_err.seek(0)
            failures.append("the command-line player failed: %s" % host_err.read()[-2000:])
        if cli_rounds != rounds:
            failures.append("the two sides saw different matches:\n  cli  %s\n  page %s" % (cli_rounds, rounds))
        if not end or end[0]["totals"] != rounds[-1]["totals"]:
            failures.append("the totals differ: cli %s, page %s" % (end, rounds[-1]["totals"]))
        for failure in failures:
            print(failure)
        print("both sides saw the same %d rounds, totals %s" % (len(rounds), rounds[-1]["totals"]))
        return 1 if failures else 0
    except AssertionError as failure:
        print(failure)
        print("relay: %s" % "\n".join(relay_log[-20:]))
        return 1
    finally:
        if driver is not None:
            driver.quit()
        if host is not None and host.poll() is None:
            host.kill()
            host.wait()
        relay.terminate()
        relay.wait()
        shutil.rmtree(work, ignore_errors=True)


def read_code(out):
    out.seek(0)
    first = out.readline()
    return json.loads(first)["gameId"] if first.startswith('{"gameId"') else None


if __name__ == "__main__":
    sys.exit(main())
