// The table in a real window, played from the keyboard as well as by pointer: a game of two on one device
// (both players with the widest names) played to its end with Enter alone, the way back from a hand
// summary at game over, an opaque hand summary; and against the computer, the cursor, placing, undoing and
// confirming by key, the ring of the computer's card, the in-game menu by Escape and Tab, and the hint told
// from the cursor. Screenshots go to screenshots/.

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "GameSession.h"
#include "Layout.h"
#include "Legibility.h"
#include "Looks.h"
#include "XSession.h"
#include "records/MatchRecordJson.h"
#include "records/MatchShelf.h"

namespace test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr float controlRing = 5;  // how much further out the focus ring lies around a control than around a cell

// A ring of `colour` just outside a cell's edges, or `outset` further out (a control's): on its top and
// bottom, or on its two sides. Two cells side by side share the gap between them, so the ring of the one
// drawn last (the cursor's) covers that edge of the other's.
bool ringed(const Image& shot, const GameWindow& window, const Rect& r, Rgb colour, float outset = 0) {
    const auto across = [&](float y) { return Rect{r.x + r.w * 0.3f, y, r.w * 0.4f, 4}; };
    const auto down = [&](float x) { return Rect{x, r.y + r.h * 0.3f, 4, r.h * 0.4f}; };
    const auto lit = [&](const Rect& s) {
        return shot.shareOf(window.toWindow(s), [&](Rgb c) { return isNear(c, colour, 45); }) > 0.5;
    };
    return (lit(across(r.y - 6 - outset)) && lit(across(r.y + r.h + 2 + outset))) ||
           (lit(down(r.x - 6 - outset)) && lit(down(r.x + r.w + 2 + outset)));
}

// Corners of `colour` just outside a cell: an arm at each end of its top and bottom edges.
bool cornered(const Image& shot, const GameWindow& window, const Rect& r, Rgb colour) {
    const auto lit = [&](float x, float y) {
        const Rect arm{x, y, r.w * 0.12f, 4};
        return shot.shareOf(window.toWindow(arm), [&](Rgb c) { return isNear(c, colour, 45); }) > 0.5;
    };
    const float top = r.y - 6;
    const float bottom = r.y + r.h + 2;
    const float left = r.x + 2;
    const float right = r.x + r.w * 0.86f;
    return lit(left, top) && lit(right, top) && lit(left, bottom) && lit(right, bottom);
}

// [Game over] Two people play a whole game with Enter alone (place, confirm, next round). At the end a
// hand summary, opaque over the board, closes back to the winner's line and New Game, by Close and by
// Escape; Escape, Tab and Enter then quit through the in-game menu.
TEST(TableWindow, AGameOfTwoPlayedToItsEndByKeyboardNeverReachesADeadEnd) {
    // Both players have the widest name the setup takes, so the winner's line is the longest it can be.
    const std::string widest(20, 'W');
    Session session("keyboard-game", {.profileFiles = {{"prefs.json", "{\"player1Name\": \"" + widest + "\", \"player2Name\": \"" + widest + "\"}"}}});
    ASSERT_TRUE(session.window) << "no game window within 30 s";
    const GameWindow& window = *session.window;
    const Layout table = Layout::ofGameScreen({"NextRoundBtn", "NewGameBtn", "WinnerText", "HintsUsedText",
                                               "ScoringSummary/Result", "Row0", "HandSummary",
                                               "CloseButton", "Player1TurnCue", "Player2TurnCue", "ResumeButton",
                                               "QuitButton"});
    session.startFromTheMenus("TwoPlayersButton");
    if (HasFatalFailure()) return;

    const auto cueShown = [&](const Image& s) {
        return showsYellowText(s, window, table["Player1TurnCue"]) || showsYellowText(s, window, table["Player2TurnCue"]);
    };
    const auto summaryShown = [&](const Image& s) { return showsButton(s, window, table["NextRoundBtn"]); };
    Image shot;
    int rounds = 0;
    const auto giveUp = Clock::now() + 200s;
    for (;;) {
        ASSERT_LT(Clock::now(), giveUp) << "no end of the game after " << rounds << " rounds";
        // The cue shows once the deal is done; each placement is two presses of Enter.
        ASSERT_TRUE(session.waitToSee(cueShown, 15s, "deal-" + std::to_string(rounds), &shot)) << "no turn cue in round " << rounds;
        if (rounds == 0) session.save(shot, "1-first-turn");
        window.keys(std::vector<std::string>(46, "Return"), 12);
        // The last presses one at a time, so that none reaches the round summary.
        for (int press = 0; press < 6; ++press) {
            std::this_thread::sleep_for(400ms);
            shot = window.capture();
            if (summaryShown(shot)) break;
            window.keys({"Return"});
        }
        ASSERT_TRUE(session.waitToSee(summaryShown, 5s, "summary-" + std::to_string(rounds), &shot));
        ++rounds;
        // New Game stands where Next Round does: the winner's line tells them apart.
        if (showsYellowText(shot, window, table["WinnerText"])) break;
        // The summary lies over the players' bands, cues and all, and beside the board: the whole finished
        // board stays in sight.
        for (int cell = 0; cell < 25; ++cell)
            EXPECT_GT(cardShare(shot, window, table["Space" + std::to_string(cell)]), 0.45)
                << "the round summary hides cell " << cell << " of the finished board";
        window.keys({"Return"});  // Next Round, the summary's first control
    }
    session.save(shot, "2-game-over");
    EXPECT_TRUE(showsYellowText(shot, window, table["WinnerText"]));
    EXPECT_GE(rounds, 3);
    // The match is kept in the profile, every round of it, written before its summary showed.
    const auto shelf = records::folderShelf(session.profile / "matches");
    ASSERT_EQ(shelf->names().size(), 1u) << "the match was not kept";
    const records::MatchRecordRead kept = records::decodeMatchRecord(shelf->read(shelf->names()[0]).text);
    ASSERT_TRUE(kept.record) << kept.problem;
    EXPECT_EQ(kept.record->mode, records::MatchMode::twoPlayers);
    EXPECT_EQ(kept.record->end, records::MatchEnd::scored);
    EXPECT_EQ(static_cast<int>(kept.record->rounds.size()), rounds);
    // The hints used have a line of their own, clear of the winner's line and of the focus ring around New
    // Game (which Enter's way through the rounds leaves on it), and can be read.
    const Rect& hints = table["HintsUsedText"];
    const Rect& newGame = table["NewGameBtn"];
    const float ring = 8 + 6;  // the focus ring's bar and its distance from the control
    EXPECT_FALSE(overlap(hints, {newGame.x - ring, newGame.y - ring, newGame.w + 2 * ring, newGame.h + 2 * ring}));
    EXPECT_FALSE(overlap(hints, table["WinnerText"]));
    EXPECT_EQ(shot.shareOf(window.toWindow(hints), [](Rgb c) { return isNear(c, focusBlue, 40); }), 0.0)
        << "the focus ring cuts through the hints used";
    const Rect& result = table["ScoringSummary/Result"];
    const Rgb resultPanel = shot.meanOf(window.toWindow(Rect{result.x + 4, result.y + result.h * 0.4f, 6, result.h * 0.2f}));
    EXPECT_GE(contrastRatio(inkOf(shot, window.toWindow(hints), resultPanel), resultPanel), 4.5) << "the hints used cannot be read";
    // The winner's line keeps to its place, however long the name.
    const Rect newGameRing{newGame.x - ring, newGame.y - ring, newGame.w + 2 * ring, newGame.h + 2 * ring};
    EXPECT_LE(strayPixels(shot, window.toWindow(result).inner(0.98f), resultPanel,
                          {window.toWindow(table["WinnerText"]), window.toWindow(hints), window.toWindow(newGameRing)}),
              4)
        << "the winner's line runs out of its place";

    // A hand summary hides the board and the round's controls completely.
    const Rect& panel = table["HandSummary"];
    const Rect margin{panel.x + 8, panel.y + panel.h * 0.15f, 20, panel.h * 0.7f};
    const Rgb solidPanel{26, 31, 41};
    for (const char* close : {"pointer", "Escape"}) {
        SCOPED_TRACE(close);
        window.tap(table.centreOf("Row0"));
        ASSERT_TRUE(session.waitToSee([&](const Image& s) { return !showsButton(s, window, table["NewGameBtn"]); }, 10s,
                                      std::string("hand-summary-") + close, &shot));
        window.waitForStillness(3s, &shot);
        session.save(shot, std::string("3-hand-summary-") + close);
        EXPECT_GT(shot.shareOf(window.toWindow(margin), [&](Rgb c) { return isNear(c, solidPanel, 5); }), 0.97)
            << "the board shows through the hand summary";
        EXPECT_FALSE(showsYellowText(shot, window, table["WinnerText"]));
        if (std::string(close) == "pointer") window.tap(table.centreOf("CloseButton"));
        else window.keys({"Escape"});
        ASSERT_TRUE(session.waitToSee(
            [&](const Image& s) { return showsButton(s, window, table["NewGameBtn"]) && showsYellowText(s, window, table["WinnerText"]); },
            10s, std::string("back-to-the-winner-") + close, &shot))
            << "closing the hand summary did not lead back to the winner and New Game";
    }
    session.save(shot, "4-back-to-the-winner");

    // Escape opens the menu with the ring on Resume; Shift+Tab goes round to Quit, and Enter quits.
    window.keys({"Escape"});
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return ringed(s, window, table["ResumeButton"], focusBlue, controlRing); }, 10s,
                                  "menu-focus", &shot))
        << "no focus ring on Resume";
    session.save(shot, "5-menu-focus");
    window.keys({"shift+Tab"});
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return ringed(s, window, table["QuitButton"], focusBlue, controlRing); }, 10s,
                                  "quit-focus"));
    window.keys({"Return"});
    EXPECT_EQ(session.game->waitForExit(20s), std::optional<int>(0)) << "Enter on Quit did not end the game cleanly";
}

// [Keyboard play] Against the computer: an arrow shows the cursor on an empty cell, Enter drops the card
// there and shows Confirm below the board, Backspace takes it back, Enter twice places and confirms; the
// computer's answer is ringed, and it is the person's turn again.
TEST(TableWindow, KeyboardPlayAgainstTheComputer) {
    Session session("keyboard-play");
    ASSERT_TRUE(session.window) << "no game window within 30 s";
    const GameWindow& window = *session.window;
    const Layout table = Layout::ofGameScreen({"Player1TurnCue", "Player2TurnCue", "ResumeButton", "RestartButton",
                                               "MenuButtons", "GameBoard"});
    session.startFromTheMenus("SinglePlayerButton");
    if (HasFatalFailure()) return;

    const auto myTurn = [&](const Image& s) { return showsYellowText(s, window, table["Player1TurnCue"]); };
    Image shot;
    ASSERT_TRUE(session.waitToSee(myTurn, 20s, "my-turn", &shot)) << "no \"Your turn\" cue";
    window.waitForStillness(5s, &shot);
    const auto cell = [&](int n) -> const Rect& { return table["Space" + std::to_string(n)]; };
    const auto cursorCell = [&](const Image& s) {
        for (int n = 0; n < 25; ++n)
            if (ringed(s, window, cell(n), focusBlue)) return n;
        return -1;
    };
    EXPECT_EQ(cursorCell(shot), -1) << "a cursor before any key";

    window.keys({"Right"});
    int at = -1;
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return (at = cursorCell(s)) >= 0; }, 10s, "cursor", &shot));
    session.save(shot, "1-cursor");
    EXPECT_LT(cardShare(shot, window, cell(at)), 0.15) << "the cursor is on an occupied cell";

    // The confirm control stands in player 1's band, below the board.
    const Layout controls = Layout::ofGameScreen({"ConfirmBtn"}, 1);
    const Rect& confirmRect = controls["ConfirmBtn"];
    EXPECT_GT(confirmRect.y, table["GameBoard"].y + table["GameBoard"].h);
    window.keys({"Return"});
    ASSERT_TRUE(session.waitToSee(
        [&](const Image& s) { return cardShare(s, window, cell(at)) > 0.45 && showsButton(s, window, confirmRect); }, 10s,
        "dropped", &shot))
        << "Enter did not drop the card on the cursor's cell";
    session.save(shot, "2-dropped");
    window.keys({"BackSpace"});
    ASSERT_TRUE(session.waitToSee(
        [&](const Image& s) { return cardShare(s, window, cell(at)) < 0.15 && !showsButton(s, window, confirmRect); }, 10s,
        "undone"))
        << "Backspace did not take the card back";
    window.keys({"Return", "Return"});
    // The computer answers; its card is ringed, and the turn is the person's again.
    int answer = -1;
    ASSERT_TRUE(session.waitToSee(
        [&](const Image& s) {
            if (cardShare(s, window, cell(at)) < 0.45 || !myTurn(s)) return false;
            for (int n = 0; n < 25; ++n)
                if (n != at && ringed(s, window, cell(n), lastCardOrange)) answer = n;
            return answer >= 0;
        },
        15s, "answer", &shot))
        << "no ringed answer from the computer";
    window.waitForStillness(3s, &shot);
    session.save(shot, "3-answer-ringed");
    EXPECT_GT(cardShare(shot, window, cell(answer)), 0.45);

    // Escape and Tab in the menu; Escape closes it again.
    window.keys({"Escape"});
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return ringed(s, window, table["ResumeButton"], focusBlue, controlRing); }, 10s,
                                  "menu"));
    window.keys({"Tab"});
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return ringed(s, window, table["RestartButton"], focusBlue, controlRing); }, 10s,
                                  "tab", &shot));
    session.save(shot, "4-tab");
    window.keys({"Escape"});
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return !showsButton(s, window, table["ResumeButton"]); }, 10s,
                                  "menu-closed"));

    window.keys({"Escape", "Tab", "Tab", "Tab", "Return"});
    EXPECT_EQ(session.game->waitForExit(20s), std::optional<int>(0)) << "the menu's Quit by keyboard did not end the game";
}

// [Hint] The hint's ring and the keyboard's cursor are told apart by colour and by form: the hint is
// pink corners, open in the middle of each side; the cursor a whole blue ring. The Hint button takes the
// cursor to the hinted cell, and an arrow from there leaves the hint's corners alone on their cell.
TEST(TableWindow, TheHintAndTheCursorLookDifferent) {
    Session session("hint-and-cursor");
    ASSERT_TRUE(session.window) << "no game window within 30 s";
    const GameWindow& window = *session.window;
    const Layout table = Layout::ofGameScreen({"Player1TurnCue"});
    const Layout controls = Layout::ofGameScreen({"ConfirmBtn"}, 1);
    session.startFromTheMenus("SinglePlayerButton");
    if (HasFatalFailure()) return;
    Image shot;
    ASSERT_TRUE(session.waitForTurnCue(table["Player1TurnCue"], shot));
    const auto cell = [&](int n) -> const Rect& { return table["Space" + std::to_string(n)]; };
    const auto ringedCell = [&](const Image& s, const auto& holds) {
        for (int n = 0; n < 25; ++n)
            if (holds(s, cell(n))) return n;
        return -1;
    };
    const auto hintShown = [&](const Image& s, const Rect& r) { return cornered(s, window, r, hintPink); };
    const auto cursorShown = [&](const Image& s, const Rect& r) { return ringed(s, window, r, focusBlue); };

    window.tap(controls.centreOf("ConfirmBtn"));  // Hint stands where Confirm will
    int hinted = -1;
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return (hinted = ringedCell(s, hintShown)) >= 0; }, 10s, "hint", &shot))
        << "no pink corners around a cell after Hint";
    session.save(shot, "1-hint");
    EXPECT_FALSE(ringed(shot, window, cell(hinted), hintPink)) << "the hint's ring is whole, not corners";
    EXPECT_EQ(ringedCell(shot, cursorShown), -1) << "the hint's ring passes for the cursor";

    // The cursor shows on the hinted cell with the first key; one step away, each ring is alone.
    window.keys({hinted % 5 == 0 ? "Right" : "Left"});
    int at = -1;
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return (at = ringedCell(s, cursorShown)) >= 0; }, 10s, "cursor", &shot));
    window.waitForStillness(3s, &shot);
    session.save(shot, "2-cursor-beside-hint");
    at = ringedCell(shot, cursorShown);
    ASSERT_GE(at, 0);
    EXPECT_NE(at, hinted) << "the arrow did not move the cursor off the hinted cell";
    EXPECT_TRUE(hintShown(shot, cell(hinted))) << "the hint's corners went with the cursor";
    EXPECT_FALSE(hintShown(shot, cell(at)));
    EXPECT_FALSE(cursorShown(shot, cell(hinted)));
}

}  // namespace
}  // namespace test
