#!/usr/bin/python3
"""An online match to its end between the page in headless Chromium and pellandry-cli, through the relay that
served the page: the command-line player creates the game, the browser opens its invitation link
(http://HOST:PORT/#join=code), is asked for its player's name, joins with Join Game and plays every one of
its turns by clicks. In the first round the browser's network goes offline (DevTools' network emulation)
until the page has tried again in vain, and comes back: the page must take its place back and play on. At the end both sides must have seen the same
boards and totals, round by round.

Arguments: the relay, pellandry-cli, the folder of the built page, the folder for the screenshot. Exits 77
(skipped) when the page, the relay, Chromium or its driver is missing."""

import json
import os
import subprocess
import sys
import threading

import pagetools as pt

# This side's placements before its network goes away, in the first round.
CUT_AFTER_TURNS = 3


def command_line_player(cli, url):
    """pellandry-cli creating a game on the relay at `url`; (process, its JSON lines as they come)."""
    server = "ws://" + url.split("//", 1)[1].rstrip("/")
    process = subprocess.Popen([cli, "online", "--server", server, "--create", "--difficulty", "easy",
                                "--name", "Ada", "--json"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    lines = []
    threading.Thread(target=lambda: [lines.append(json.loads(line)) for line in process.stdout], daemon=True).start()
    return process, lines


def join_by_link(driver, url, code, press):
    driver.get(url + "#join=" + code.lower())
    # The first time, the page asks for the name and waits for Join Game.
    pt.wait_for(driver, "the lobby asking for the name", lambda d: "Enter your name" in (
        (pt.node(pt.scene(d), "LobbyStatus") or {}).get("text", "")))
    field = pt.node(pt.scene(driver), "OnlinePlayerInput")
    press(field)
    driver.execute_cdp_cmd("Input.insertText", {"text": "Bo"})
    pt.wait_for(driver, "the typed name", lambda d: pt.node(pt.scene(d), "OnlinePlayerInput").get("text") == "Bo", 10)
    press(pt.node(pt.scene(driver), "JoinRoomButton"))
    pt.wait_for(driver, "the table", lambda d: (pt.scene(d) or {}).get("match", {}).get("round"), 60)
    if driver.execute_script("return location.hash;"):
        raise AssertionError("the invitation stays in the page's address")


def my_turn(report):
    match = report.get("match") or {}
    return match.get("currentPlayer") == 2 and pt.node(report, "Player2TurnCue") is not None and \
        pt.node(report, match.get("player2Top", ""), "Player2Deck") is not None and \
        pt.node(report, "ConfirmBtn") is None and not report.get("online", {}).get("reconnecting")


def network(driver, offline):
    driver.execute_cdp_cmd("Network.emulateNetworkConditions", {"offline": offline, "latency": 0,
                                                                "downloadThroughput": -1, "uploadThroughput": -1})


class Console:
    """The page's console lines so far (the driver hands each over once)."""

    def __init__(self, driver):
        self.driver, self.entries = driver, []

    def lines(self):
        self.entries += self.driver.get_log("browser")
        return self.entries

    def has(self, text):
        return any(text in e["message"] for e in self.lines())


def cut_and_restore(driver, console, shots):
    """The network away until the page has tried again in vain, then back until it holds its place again."""
    network(driver, True)
    pt.wait_for(driver, "the page reconnecting while offline",
                lambda d: (pt.scene(d) or {}).get("online", {}).get("reconnecting"), 20)
    pt.wait_for(driver, "a second attempt while offline", lambda d: console.has(", attempt 2"), 20)
    driver.save_screenshot(os.path.join(shots, "online-reconnecting.png"))
    network(driver, False)
    pt.wait_for(driver, "the place taken back", lambda d: (lambda o: o.get("inRoom") and not o.get("reconnecting"))(
        (pt.scene(d) or {}).get("online", {})), 30)


def play_to_the_end(driver, console, press, shots):
    """Plays player 2's turns to the game's end; the rounds as the page showed them at each summary."""
    rounds, turns, cut, pressed_next = [], 0, False, 0

    def step(d):
        nonlocal turns, cut, pressed_next
        report = pt.scene(d)
        match = report.get("match") or {}
        if match.get("summary"):
            if not rounds or rounds[-1]["round"] != match["round"]:
                rounds.append({"round": match["round"], "board": match["board"], "totals": match["totals"]})
            if match.get("gameOver"):
                d.save_screenshot(os.path.join(shots, "online-end.png"))
                return report
        summary = pt.node(report, "HandSummary")
        next_round = pt.node(report, "NextRoundBtn")
        if summary is not None:
            press(summary)
        elif next_round is not None and match.get("summary") and pressed_next < match["round"]:
            if match["round"] == 1:
                d.save_screenshot(os.path.join(shots, "online-summary.png"))
            press(next_round)
            pressed_next = match["round"]
        elif my_turn(report):
            filled = set(match["filled"])
            cell = next(n for n in range(25) if n not in filled)
            press(pt.node(report, "Space%d" % cell))
            press(pt.wait_for(d, "Confirm after a click", lambda d: pt.node(pt.scene(d), "ConfirmBtn"), 10))
            pt.wait_for(d, "the placement confirmed", lambda d: (lambda r: cell in r["match"]["filled"] and
                                                                 pt.node(r, "ConfirmBtn") is None)(pt.scene(d)), 10)
            turns += 1
            if turns == CUT_AFTER_TURNS:
                d.save_screenshot(os.path.join(shots, "online-table.png"))
                cut_and_restore(d, console, shots)
                cut = True
        return None

    report = pt.wait_for(driver, "the game's end", step, 900)
    if not cut:
        raise AssertionError("the network was never cut")
    return rounds, report


def main():
    relay, cli, folder, shots = sys.argv[1:5]
    pt.skip_unless_ready(folder, relay)
    os.makedirs(shots, exist_ok=True)
    with pt.relay_serving(relay, folder) as url, pt.chromium(600, 900) as driver:
        host, lines = command_line_player(cli, url)
        try:
            press = lambda n: pt.click(driver, *pt.css_point(driver, n))
            code = pt.wait_for(driver, "the game code from pellandry-cli",
                               lambda d: next((l["gameId"] for l in lines if "gameId" in l), None), 30)
            driver.execute_cdp_cmd("Network.enable", {})
            join_by_link(driver, url, code, press)
            console = Console(driver)
            rounds, report = play_to_the_end(driver, console, press, shots)
            host.wait(timeout=60)
            cli_rounds = [{"round": l["round"], "board": l["board"], "totals": l["totals"]} for l in lines if "round" in l]
            end = [l for l in lines if "winner" in l]
            failures = []
            if host.returncode != 0:
                failures.append("pellandry-cli failed (%d): %s" % (host.returncode, host.stderr.read()[-2000:]))
            if cli_rounds != rounds:
                failures.append("the two sides saw different matches:\n  cli  %s\n  page %s" % (cli_rounds, rounds))
            if not end or end[0]["totals"] != report["match"]["totals"]:
                failures.append("the totals differ: cli %s, page %s" % (end, report["match"]["totals"]))
            log = console.lines()
            taken_back = [e["message"] for e in log if "Took the place in room" in e["message"]]
            if not taken_back:
                failures.append("the page's log never says it took its place back")
            # The attempts made while offline fail in the console; nothing else may.
            failures += ["the page failed: %s" % e["message"] for e in log
                         if e["level"] == "SEVERE" and "WebSocket connection to" not in e["message"]]
            for failure in failures:
                print(failure)
            print("both sides saw the same %d rounds, totals %s; %s" % (len(rounds), report["match"]["totals"],
                                                                       taken_back[:1]))
            return 1 if failures else 0
        finally:
            if host.poll() is None:
                host.kill()
            host.wait()


if __name__ == "__main__":
    sys.exit(main())
