#!/usr/bin/python3
"""The page on a phone (390 x 844 at a pixel ratio of 3, touches emulated through DevTools): the canvas is
sharp at the phone's ratio and letterboxes the design; a tap on a name field opens the phone's keyboard (the
page's input takes the focus) and what is typed there reaches the game's field, Enter ends it; at the table
a tap places the current card, a drag moves it to another cell, Confirm sends it; the page never scrolls or
zooms under the fingers; turning the phone lays the table out across the width, and back.

Arguments: the relay, the folder of the built page, the folder for the screenshots (menu, keyboard,
table). Exits 77 (skipped) when the page, the relay, Chromium or its driver is missing."""

import os
import sys

import pagetools as pt

KEYBOARD = "return document.activeElement && document.activeElement.id === 'pellandry-keyboard';"


def canvas_size(driver):
    return driver.execute_script("const c = document.getElementById('pellandry'); return [c.width, c.height];")


def check_letterbox(driver, report, expected, failures):
    size = canvas_size(driver)
    if size != expected:
        failures.append("the canvas is %s pixels, not %s (the phone's ratio)" % (size, expected))
    felt = pt.node(report, "Felt", "Canvas")
    # A phone held on its side turns the design area on its side too, as a wide window does.
    design = (1920, 1080) if size[0] > size[1] else (1080, 1920)
    scale = min(size[0] / design[0], size[1] / design[1])
    if felt is None or abs(felt["w"] - design[0] * scale) > 2 or abs(felt["h"] - design[1] * scale) > 2 or \
            abs(felt["x"] - size[0] / 2) > 2 or abs(felt["y"] - size[1] / 2) > 2:
        failures.append("the design area is not letterboxed in the middle of %s: %s" % (size, felt))


def type_a_name(driver, failures, shots):
    field = pt.wait_for(driver, "the name field", lambda d: pt.node(pt.scene(d), "Player1Input"))
    pt.tap(driver, *pt.css_point(driver, field))
    if not driver.execute_script(KEYBOARD):
        failures.append("a tap on the name field leaves the phone's keyboard closed")
        return
    driver.execute_cdp_cmd("Input.insertText", {"text": "Robin"})
    pt.wait_for(driver, "the typed name in the game's field",
                lambda d: pt.node(pt.scene(d), "Player1Input").get("text") == "Robin", 10)
    driver.save_screenshot(os.path.join(shots, "phone-keyboard.png"))
    for kind in ("keyDown", "keyUp"):
        driver.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": kind, "key": "Backspace", "code": "Backspace",
                                                          "windowsVirtualKeyCode": 8})
    pt.wait_for(driver, "a backspace from the keyboard",
                lambda d: pt.node(pt.scene(d), "Player1Input").get("text") == "Robi", 10)
    driver.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": "keyDown", "key": "Enter", "code": "Enter",
                                                      "windowsVirtualKeyCode": 13})
    pt.wait_for(driver, "Enter to close the keyboard", lambda d: not d.execute_script(KEYBOARD), 10)


def place_drag_confirm(driver, failures):
    # The turn cue shows once the deal has come to rest: a tap before then is not taken.
    report = pt.wait_for(driver, "player 1's turn", lambda d: (lambda r: r if r and r.get("match", {}).get(
        "currentPlayer") == 1 and pt.node(r, "Player1TurnCue") and pt.node(r, r["match"]["player1Top"], "Player1Deck")
        else None)(pt.scene(d)))
    empty = [n for n in range(25) if n not in report["match"]["filled"]]
    first, second = empty[0], empty[-1]
    pt.tap(driver, *pt.css_point(driver, pt.node(report, "Space%d" % first)))
    report = pt.wait_for(driver, "the tapped card in its cell", lambda d: (lambda r: r if first in r["match"]["filled"]
                                                                          and pt.node(r, "ConfirmBtn") else None)(pt.scene(d)), 10)
    placed = pt.node(report, "ConfirmBtn") and [n for n in report["nodes"] if n["parent"] == "Space%d" % first]
    if not placed:
        failures.append("no card lies in the tapped cell")
        return
    pt.drag(driver, pt.css_point(driver, placed[-1]), pt.css_point(driver, pt.node(report, "Space%d" % second)))
    report = pt.wait_for(driver, "the dragged card in its new cell", lambda d: (lambda r: r if second in r["match"][
        "filled"] and first not in r["match"]["filled"] else None)(pt.scene(d)), 10)
    pt.tap(driver, *pt.css_point(driver, pt.wait_for(driver, "Confirm", lambda d: pt.node(pt.scene(d), "ConfirmBtn"))))
    pt.wait_for(driver, "the computer's turn after Confirm", lambda d: (lambda r: r["match"]["currentPlayer"] == 2 or
                                                                        len(r["match"]["filled"]) > 2)(pt.scene(d)), 10)
    scrolled = driver.execute_script("return [window.scrollX, window.scrollY, visualViewport.scale];")
    if scrolled != [0, 0, 1]:
        failures.append("the page moved under the fingers (scroll and zoom %s)" % scrolled)


def turn_the_phone(driver, failures, shots):
    pt.emulate_phone(driver, portrait=False)
    report = pt.wait_for(driver, "the game laid out wide", lambda d: (lambda r: r if canvas_size(d) == [2532, 1170] and (
        lambda felt: felt is not None and felt["w"] > felt["h"])(pt.node(r, "Felt", "Canvas")) else None)(pt.scene(d)), 10)
    check_letterbox(driver, report, [2532, 1170], failures)
    board = pt.node(report, "BoardFelt")
    if board is None or board["x"] > 2532 / 2:
        failures.append("the board does not stand at the left of the turned phone: %s" % board)
    driver.save_screenshot(os.path.join(shots, "phone-turned.png"))
    pt.emulate_phone(driver)
    report = pt.wait_for(driver, "the game laid out tall", lambda d: (lambda r: r if canvas_size(d) == [1170, 2532] and (
        lambda felt: felt is not None and felt["w"] == 1170)(pt.node(r, "Felt", "Canvas")) else None)(pt.scene(d)), 10)
    check_letterbox(driver, report, [1170, 2532], failures)


def main():
    relay, folder, shots = sys.argv[1], sys.argv[2], sys.argv[3]
    pt.skip_unless_ready(folder, relay)
    failures = []
    with pt.relay_serving(relay, folder) as url, pt.chromium(500, 900) as driver:
        pt.emulate_phone(driver)
        driver.get(url)
        report = pt.wait_for(driver, "the menu", lambda d: (lambda r: r if pt.node(r, "PlayButton") else None)(pt.scene(d)))
        pt.wait_for(driver, "the menu's pixels", lambda d: d.execute_script(pt.DRAWN))
        check_letterbox(driver, report, [1170, 2532], failures)
        driver.save_screenshot(os.path.join(shots, "phone-menu.png"))
        for name in ("PlayButton", "SinglePlayerButton"):
            pt.tap(driver, *pt.css_point(driver, pt.wait_for(driver, name, lambda d: pt.node(pt.scene(d), name))))
        type_a_name(driver, failures, shots)
        pt.tap(driver, *pt.css_point(driver, pt.wait_for(driver, "Play", lambda d: pt.node(pt.scene(d), "StartGameButton"))))
        place_drag_confirm(driver, failures)
        pt.wait_for(driver, "the computer's card", lambda d: len(pt.scene(d)["match"]["filled"]) >= 3, 30)
        driver.save_screenshot(os.path.join(shots, "phone-table.png"))
        turn_the_phone(driver, failures, shots)
        failures += ["the page failed: %s" % m for m in pt.severe_logs(driver)]
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
