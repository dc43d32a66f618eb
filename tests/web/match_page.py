#!/usr/bin/python3
"""A whole round against the computer in headless Chromium, played by clicks on the page's canvas, to the
round summary.

Arguments: the relay, the folder of the built page. The relay serves the page on a free loopback port; the
test reads the page's scene report to know where the cells and buttons are and whose turn it is, clicks an
empty cell on each of its turns, then Confirm, clicks through the hands' summaries, and waits for the round
summary, and the round kept as a match record in the browser's storage. Exits 77 (skipped) when the page,
the relay, Chromium or its driver is missing."""

import sys

import pagetools as pt


def open_single_player(driver, press):
    for name in ("PlayButton", "SinglePlayerButton", "StartGameButton"):
        press(pt.wait_for(driver, name, lambda d: pt.node(pt.scene(d), name)))
    return pt.wait_for(driver, "the table", lambda d: (pt.scene(d) or {}).get("match", {}).get("player1Top"))


def my_turn(report):
    match = report.get("match") or {}
    return match.get("currentPlayer") == 1 and pt.node(report, "Player1TurnCue") is not None and \
        pt.node(report, match.get("player1Top", ""), "Player1Deck") is not None and \
        pt.node(report, "ConfirmBtn") is None


def play_round(driver, press, seconds=240):
    """Plays player 1's cards to the round summary; returns the cards this side placed."""
    placed = 0
    def step(d):
        nonlocal placed
        report = pt.scene(d)
        if pt.node(report, "Scores", "ScoringSummary") is not None:
            return report
        summary = pt.node(report, "HandSummary")
        if summary is not None:
            press(summary)
        elif my_turn(report):
            filled = set(report["match"]["filled"])
            cell = next(n for n in range(25) if n not in filled)
            press(pt.node(report, "Space%d" % cell))
            confirm = pt.wait_for(d, "Confirm after a tap", lambda d: pt.node(pt.scene(d), "ConfirmBtn"), 10)
            press(confirm)
            pt.wait_for(d, "the placement confirmed",
                        lambda d: (lambda r: cell in r["match"]["filled"] and pt.node(r, "ConfirmBtn") is None)(pt.scene(d)), 10)
            placed += 1
        return None
    return pt.wait_for(driver, "the round summary", step, seconds), placed


def reloaded_statistics(driver, press, round_score):
    """After a reload, the statistics' best round is this round's score: what went wrong, as a list."""
    driver.refresh()
    press(pt.wait_for(driver, "the menu after a reload", lambda d: pt.node(pt.scene(d), "StatsButton")))
    best = pt.wait_for(driver, "the statistics", lambda d: pt.node(pt.scene(d), "TotalBestScoreText"))
    if best.get("text") != round_score or round_score is None:
        return ["after a reload the statistics' best round is %s, not the round's %s" % (best.get("text"), round_score)]
    return []


def main():
    relay, folder = sys.argv[1], sys.argv[2]
    pt.skip_unless_ready(folder, relay)
    with pt.relay_serving(relay, folder) as url, pt.chromium(600, 900) as driver:
        driver.get(url)
        press = lambda n: pt.click(driver, *pt.css_point(driver, n))
        open_single_player(driver, press)
        report, placed = play_round(driver, press)
        failures = []
        if placed != 12:
            failures.append("this side placed %d cards, not 12" % placed)
        if len(report["match"]["filled"]) != 25:
            failures.append("the board at the summary holds %d cards" % len(report["match"]["filled"]))
        # The summary's own pixels: its box of scores is drawn, not only reported.
        summary = pt.node(report, "Scores", "ScoringSummary")
        ratio = driver.execute_script("const c = document.getElementById('pellandry'); return [c.width, c.height];")
        colour = driver.execute_script(pt.PIXEL, summary["x"] / ratio[0], (summary["y"] - summary["h"] * 0.45) / ratio[1])
        if colour is None or sum(colour) < 30:
            failures.append("the round summary is not on the canvas (pixel %s)" % colour)
        failures += ["the page failed: %s" % m for m in pt.severe_logs(driver)]
        # The round is kept as a match record in the browser's storage, beside the preferences.
        kept = driver.execute_script(
            "return Object.keys(localStorage).filter(k => k.startsWith('pellandry.match.'))"
            ".map(k => JSON.parse(localStorage.getItem(k)));")
        if len(kept) != 1 or kept[0]["mode"] != "computer" or len(kept[0]["rounds"]) != 1 \
                or not kept[0]["rounds"][0]["complete"] or len(kept[0]["rounds"][0]["placements"]) != 24:
            failures.append("the page did not keep the round as a match record: %s" % str(kept)[:300])
        failures += reloaded_statistics(driver, press, pt.node(report, "Player1RoundScore")["text"])
        for failure in failures:
            print(failure)
        print("round played: %d cards placed by clicks, summary %s" % (placed, [n.get("text") for n in report["nodes"]
                                                                             if n["parent"] == "Scores" and n.get("text")]))
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
