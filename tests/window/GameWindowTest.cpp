// The game in a real window, played with real pointer and key events: the menu screen appears, a game
// against the computer starts from the menus, a tapped card lands in its cell, and the round summary
// appears after the 24th placement, and the in-game menu quits. Each step saves a screenshot under
// screenshots/ for a person to see.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "GameSession.h"
#include "Layout.h"
#include "Looks.h"
#include "XSession.h"

namespace test {
namespace {

using Clock = std::chrono::steady_clock;

// A session's window: wider than the design area's shape, so the letterbox puts a bar of 30 pixels at each
// side and every tap goes through the window-to-design mapping.
constexpr int windowWidth = 600;
constexpr int windowHeight = 960;

std::string prefsText(const GameSession& session) {
    std::ifstream in(session.profile / "prefs.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The design area starts each frame black, and nothing the screens draw is pure black: a black pixel
// inside it is one that no element painted, such as a piece of a fill wrongly cut away as hidden.
double unpaintedShare(const Image& shot) {
    return shot.shareOf({30, 0, windowWidth - 60, windowHeight}, [](Rgb c) { return c.r + c.g + c.b == 0; });
}

TEST(GameWindow, TheMenuScreenAppearsLetterboxedAndQuits) {
    Session session("menu");
    ASSERT_TRUE(session.window) << "no game window within 30 s";
    const GameWindow& window = *session.window;
    const Layout menu = Layout::ofMenuScreen({"PlayButton", "QuitButton"});

    Image shot;
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return showsButton(s, window, menu["PlayButton"]); }, 10s,
                                  "main-menu", &shot));
    session.save(shot, "main-menu");
    // The bars beside the design area are black; the felt fills the area behind the menu.
    EXPECT_EQ(shot.shareOf({0, 0, 29, windowHeight}, [](Rgb c) { return c.r + c.g + c.b == 0; }), 1.0);
    EXPECT_EQ(shot.shareOf({windowWidth - 29, 0, 29, windowHeight}, [](Rgb c) { return c.r + c.g + c.b == 0; }), 1.0);
    EXPECT_GT(shot.shareOf({30, 0, windowWidth - 60, windowHeight}, [](Rgb c) { return c.g > c.r + 40 && c.g > c.b + 20; }), 0.3);
    EXPECT_EQ(unpaintedShare(shot), 0.0);

    window.tap(menu.centreOf("QuitButton"));
    EXPECT_EQ(session.game->waitForExit(10s), std::optional<int>(0)) << "Quit did not end the game";
}

TEST(GameWindow, AGameAgainstTheComputerFromTheMenusToTheRoundSummary) {
    Session session("local-game");
    ASSERT_TRUE(session.window) << "no game window within 30 s";
    const GameWindow& window = *session.window;
    const Layout menu = Layout::ofMenuScreen({"PlayButton", "SinglePlayerButton", "Player1Input", "StartGameButton"});
    const Layout table = Layout::ofGameScreen(
        {"ConfirmBtn", "H0", "ScoringSummary/Scores", "NextRoundBtn", "MenuButton", "QuitButton", "Player1Deck"}, 1);
    Image shot;

    // [Menus] main menu, chooser, setup with a typed name, play.
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return showsButton(s, window, menu["PlayButton"]); }, 10s, "main-menu"));
    window.tap(menu.centreOf("PlayButton"));
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return showsButton(s, window, menu["SinglePlayerButton"]); }, 10s,
                                  "chooser", &shot))
        << "the new-game chooser did not open";
    session.save(shot, "1-chooser");
    window.tap(menu.centreOf("SinglePlayerButton"));
    ASSERT_TRUE(session.waitToSee(
        [&](const Image& s) {
            return showsButton(s, window, menu["StartGameButton"]) && showsNameField(s, window, menu["Player1Input"]);
        },
        10s, "setup", &shot))
        << "the local setup did not open";
    window.tap(menu.centreOf("Player1Input"));
    window.type("Ada");
    const auto typedBy = Clock::now() + 10s;
    while (prefsText(session).find("\"Ada\"") == std::string::npos && Clock::now() < typedBy) std::this_thread::sleep_for(50ms);
    EXPECT_NE(prefsText(session).find("\"Ada\""), std::string::npos) << "the typed name was not stored";
    window.waitForStillness(2s, &shot);
    session.save(shot, "2-setup");

    window.tap(menu.centreOf("StartGameButton"));
    const Rect& centreCell = table["Space12"];
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return cardShare(s, window, centreCell) > 0.45; }, 15s, "game-start", &shot))
        << "no game screen with the starter card on the centre cell";
    window.waitForStillness(5s, &shot);
    session.save(shot, "3-game-started");
    EXPECT_EQ(unpaintedShare(shot), 0.0);

    // [Round] Player 1's row marks light up on its turn; a tap on an empty cell puts the card there (the
    // second card is dragged there instead), Confirm sends it, and the computer answers.
    const auto myTurn = [&](const Image& s) { return showsLineMark(s, window, table["H0"]); };
    const auto confirmShown = [&](const Image& s) { return showsButton(s, window, table["ConfirmBtn"]); };
    const auto summaryShown = [&](const Image& s) {
        const Rect& panel = table["ScoringSummary/Scores"];
        const Rgb inside = s.meanOf(window.toWindow(Rect{panel.x + 8, panel.y + panel.h * 0.4f, 16, panel.h * 0.2f}));
        return showsButton(s, window, table["NextRoundBtn"]) && inside.r + inside.g + inside.b < 200;
    };
    const auto emptyCell = [&](const Image& s) {
        for (int cell = 0; cell < 25; ++cell)
            if (cardShare(s, window, table["Space" + std::to_string(cell)]) < 0.15) return cell;
        return -1;
    };

    // The computer takes a moment over its card, but never long.
    int placed = 0;
    auto giveUpWaiting = Clock::now() + 30s;
    while (Clock::now() < giveUpWaiting) {
        window.waitForStillness(10s, &shot);
        if (summaryShown(shot)) break;
        if (!myTurn(shot)) {
            std::this_thread::sleep_for(100ms);
            continue;
        }
        giveUpWaiting = Clock::now() + 30s;
        const int cell = emptyCell(shot);
        ASSERT_GE(cell, 0) << "player 1 is to move but no cell looks empty";
        const Rect& target = table["Space" + std::to_string(cell)];
        const Image before = shot;
        const Vec2 centre{target.x + target.w / 2, target.y + target.h / 2};
        if (placed == 1) window.drag(table.centreOf("Player1Deck"), centre);
        else window.tap(centre);
        ASSERT_TRUE(session.waitToSee([&](const Image& s) { return cardShare(s, window, target) > 0.45 && confirmShown(s); }, 10s,
                                      "tap-" + std::to_string(placed), &shot))
            << "the tapped card did not land in cell " << cell;
        if (placed == 0) {
            session.save(before, "4-before-tap");
            session.save(shot, "5-after-tap");
            EXPECT_LT(cardShare(before, window, target), 0.15);
            EXPECT_FALSE(confirmShown(before));
            EXPECT_EQ(unpaintedShare(shot), 0.0);
        }
        window.tap(table.centreOf("ConfirmBtn"));
        ASSERT_TRUE(session.waitToSee([&](const Image& s) { return !confirmShown(s); }, 10s, "confirm-" + std::to_string(placed)))
            << "Confirm stayed";
        ++placed;
    }
    if (!summaryShown(shot)) session.save(shot, "FAILED-round-summary");
    ASSERT_TRUE(summaryShown(shot)) << "no round summary after " << placed << " placements";
    session.save(shot, "6-round-summary");
    EXPECT_EQ(unpaintedShare(shot), 0.0);
    EXPECT_EQ(placed, 12);
    int covered = 0;
    for (int cell = 0; cell < 25; ++cell)
        if (cardShare(shot, window, table["Space" + std::to_string(cell)]) > 0.45) ++covered;
    // The summary lies beside the board: every card of the finished board stays in sight.
    EXPECT_EQ(covered, 25);

    // [In-game menu] Quit ends the program cleanly (in the sanitizer build: with nothing to report).
    window.tap(table.centreOf("MenuButton"));
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return showsSecondaryButton(s, window, table["QuitButton"]); }, 10s,
                                  "in-game-menu", &shot));
    session.save(shot, "7-in-game-menu");
    window.tap(table.centreOf("QuitButton"));
    EXPECT_EQ(session.game->waitForExit(20s), std::optional<int>(0)) << "Quit did not end the game cleanly";
}

}  // namespace
}  // namespace test
