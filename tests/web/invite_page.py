#!/usr/bin/python3
"""The lobby's invitation in headless Chromium, through the relay that served the page: a game created on a
phone whose browser has the system's share sheet shows its code with the link http://HOST:PORT/#join=CODE,
and Share opens the sheet with the invitation's text and link; on a desktop browser, which has none, Copy
puts the same on the clipboard instead (there the page is given its relay by ?server=, which the link
keeps). A link whose code is malformed is refused in the lobby's words, and one opened in the tab that plays
already joins its game at once for a player who has a name.

The share sheet and the clipboard are the browser's own: the test stands in for both before the page loads
and records what they were handed. Arguments: the relay, the folder of the built page, the folder for the
screenshots. Exits 77 (skipped) when the page, the relay, Chromium or its driver is missing."""

import os
import re
import sys

import pagetools as pt

SHARE_SHEET = """
navigator.share = (data) => { window.pellandryShared = data; return Promise.resolve(); };"""
CLIPBOARD = """
Object.defineProperty(navigator, 'clipboard', { value: { writeText: (text) => {
  window.pellandryCopied = text; return Promise.resolve(); } } });"""


def before_the_page(driver, script):
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": script})


def status(report):
    return (pt.node(report, "LobbyStatus") or {}).get("text", "")


def create_a_game(driver, url, press, touch):
    driver.get(url)
    pt.press_through(driver, press, ("PlayButton", "OnlineButton", "OnlinePlayerInput"))
    field = pt.node(pt.scene(driver), "OnlinePlayerInput")
    press(field)
    driver.execute_cdp_cmd("Input.insertText", {"text": "Ada"})
    pt.wait_for(driver, "the typed name", lambda d: pt.node(pt.scene(d), "OnlinePlayerInput").get("text") == "Ada", 10)
    if touch:
        # Enter closes the phone's keyboard, which would cover the lobby's buttons.
        driver.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": "keyDown", "key": "Enter", "code": "Enter",
                                                          "windowsVirtualKeyCode": 13})
    press(pt.node(pt.scene(driver), "CreateRoomButton"))
    report = pt.wait_for(driver, "the game's code", lambda d: (lambda r: r if "Game ID: " in status(r) else None)(pt.scene(d)))
    found = re.search(r"Game ID: ([A-Z]{4})\n(\S+)", status(report))
    if not found:
        raise AssertionError("the lobby shows no code with a link: %r" % status(report))
    return report, found.group(1), found.group(2)


def check_phone(url, shots, failures):
    with pt.chromium(390, 844) as driver:
        pt.emulate_phone(driver)
        before_the_page(driver, SHARE_SHEET)
        press = lambda n: pt.tap(driver, *pt.css_point(driver, n))
        report, code, link = create_a_game(driver, url, press, True)
        if link != url + "#join=" + code:
            failures.append("the phone's link is %s, not %s#join=%s" % (link, url, code))
        driver.save_screenshot(os.path.join(shots, "lobby-phone.png"))
        if pt.node(report, "CopyButton") is not None or pt.node(report, "ShareButton") is None:
            failures.append("a browser with a share sheet does not offer Share alone")
            return
        press(pt.node(report, "ShareButton"))
        shared = pt.wait_for(driver, "the share sheet", lambda d: d.execute_script("return window.pellandryShared;"), 10)
        wanted = "Join me with Pellandry Game ID: %s %s" % (code, link)
        if shared.get("text") != wanted:
            failures.append("the share sheet was handed %r, not %r" % (shared, wanted))


def check_desktop(url, shots, failures):
    with pt.chromium(900, 800) as driver:
        before_the_page(driver, CLIPBOARD)
        press = lambda n: pt.click(driver, *pt.css_point(driver, n))
        # Told its relay by ?server= (here the same one): the page plays there, and the link says so too.
        server = url.split("//", 1)[1].rstrip("/")
        report, code, link = create_a_game(driver, url + "?server=" + server, press, False)
        driver.save_screenshot(os.path.join(shots, "lobby-desktop.png"))
        if link != "%s?server=%s#join=%s" % (url, server.replace(":", "%3A"), code):
            failures.append("the link of a page given ?server=%s is %s" % (server, link))
        if pt.node(report, "ShareButton") is not None or pt.node(report, "CopyButton") is None:
            failures.append("a browser without a share sheet does not offer Copy alone")
            return
        press(pt.node(report, "CopyButton"))
        copied = pt.wait_for(driver, "the clipboard", lambda d: d.execute_script("return window.pellandryCopied;"), 10)
        wanted = "Join me with Pellandry Game ID: %s %s" % (code, link)
        if copied != wanted:
            failures.append("the clipboard holds %r, not %r" % (copied, wanted))

        # From another page, so that the link is a page opened afresh rather than a fragment changed.
        driver.get("about:blank")
        driver.get(url + "#join=AB1D")
        pt.wait_for(driver, "the refusal of a malformed link",
                    lambda d: "holds no game code" in status(pt.scene(d)), 30)
        # A link opened in the tab that plays already; its player has a name by now, so it joins at once
        # (a game that does not exist here).
        driver.execute_script("location.hash = '#join=qqqq';")
        pt.wait_for(driver, "the join of a link opened in the same tab",
                    lambda d: "Invalid Game ID" in status(pt.scene(d)), 30)


def main():
    relay, folder, shots = sys.argv[1:4]
    pt.skip_unless_ready(folder, relay)
    os.makedirs(shots, exist_ok=True)
    failures = []
    with pt.relay_serving(relay, folder) as url:
        check_phone(url, shots, failures)
        check_desktop(url, shots, failures)
    for failure in failures:
        print(failure)
    print("invitations checked: %d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
