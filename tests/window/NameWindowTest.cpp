// The widest names the setup takes (twenty capital Ws) in a real window, against the computer and in a
// game of two: the setup's fields show the whole names; each name, and the turn cue that names a player,
// stays on one line inside its own place, off the banner's band above and the total below, during play
// and in the round summary. (The winner's line: TableWindowTest.) Screenshots go to screenshots/ (long-names-*.png).

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <thread>

#include "GameSession.h"
#include "Layout.h"
#include "Legibility.h"
#include "Looks.h"
#include "NamePlaces.h"
#include "XSession.h"

namespace test {
namespace {

const std::string widest(20, 'W');

// Both names the widest the setup takes, and the number of players chosen.
GameStart widestNames(int players) {
    return {.profileFiles = {{"prefs.json", "{\"numPlayers\": " + std::to_string(players) + ", \"player1Name\": \"" +
                                                widest + "\", \"player2Name\": \"" + widest + "\"}"}}};
}

// As drawn on the table, with each player's cue shown, for the table of any mode.
void expectBandInPlaces(const Image& shot, const GameWindow& window, const Layout& table, int player, const std::string& when) {
    EXPECT_LE(strayInBand(shot, window, table, player), 4)
        << when << ": writing runs out of player " << player << "'s name, total, dealer marker or turn cue";
}

// Yellow text (the turn cue) in a label's rectangle.
bool showsYellowText(const Image& shot, const GameWindow& window, const Rect& label) {
    return shot.shareOf(window.toWindow(label), [](Rgb c) { return isNear(c, buttonYellow, 60); }) > 0.03;
}

struct Mode {
    const char* session;
    int players;
    const char* choice;
};

void playOneRoundWithTheWidestNames(const Mode& mode) {
    SCOPED_TRACE(mode.session);
    Session session(mode.session, widestNames(mode.players));
    ASSERT_TRUE(session.window) << "no game window within 30 s";
    const GameWindow& window = *session.window;
    const Layout menu = Layout::ofMenuScreen({"PlayButton", mode.choice, "StartGameButton", "Player1Input", "Player2Input"});
    std::vector<std::string> places = bandPlaceNames();
    places.insert(places.end(), {"Player1Text", "Player2Text", "NextRoundBtn"});
    const Layout table = Layout::ofGameScreen(places);
    // Confirm stands beside the player to move.
    const std::array<Layout, 2> confirmOf{Layout::ofGameScreen({"ConfirmBtn"}, 1), Layout::ofGameScreen({"ConfirmBtn"}, 2)};
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return showsButton(s, window, menu["PlayButton"]); }, 10s, "main-menu"));
    window.tap(menu.centreOf("PlayButton"));
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return showsButton(s, window, menu[mode.choice]); }, 10s, "chooser"));
    window.tap(menu.centreOf(mode.choice));
    Image shot;
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return showsButton(s, window, menu["StartGameButton"]); }, 10s,
                                  "setup", &shot));
    session.save(shot, "1-setup");
    // The names fields show the whole name, in smaller type: it ends before the field's writing is cut.
    for (const char* field : {"Player1Input", "Player2Input"}) {
        if (mode.players == 1 && std::string(field) == "Player2Input") continue;
        const Rect& box = menu[field];
        const float cut = box.x + box.w - box.h * 0.18f;  // the field's padding
        const Rect end{cut - 7, box.y + box.h * 0.3f, 6, box.h * 0.4f};
        EXPECT_GT(shot.shareOf(window.toWindow(end), [](Rgb c) { return isNear(c, nameField, 30); }), 0.95)
            << field << ": the name runs on past the end of its field";
    }
    window.tap(menu.centreOf("StartGameButton"));

    // [Play] Each placement is a tap on the first empty cell and one on Confirm; the computer answers by
    // itself. Both bands are checked on each player's first turn, with that player's cue shown.
    const auto summaryShown = [&](const Image& s) { return showsButton(s, window, table["NextRoundBtn"]); };
    const auto cueOf = [&](const Image& s) {
        if (showsYellowText(s, window, table["Player1TurnCue"])) return 1;
        if (showsYellowText(s, window, table["Player2TurnCue"])) return 2;
        return 0;
    };
    bool checked[3] = {false, false, false};
    const auto giveUp = std::chrono::steady_clock::now() + 120s;
    const auto playRound = [&] {
        for (;;) {
            ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "no round summary";
            ASSERT_TRUE(session.waitToSee([&](const Image& s) { return summaryShown(s) || cueOf(s) != 0; }, 20s, "turn", &shot));
            if (summaryShown(shot)) break;
            const int mover = cueOf(shot);
            if (mover != 0 && !checked[mover]) {
                window.waitForStillness(3s, &shot);
                if (summaryShown(shot) || cueOf(shot) != mover) continue;
                checked[mover] = true;
                session.save(shot, "2-player-" + std::to_string(mover) + "-to-move");
                for (const int player : {1, 2})
                    expectBandInPlaces(shot, window, table, player, "player " + std::to_string(mover) + " to move");
            }
            // Against the computer only player 1's presses count; the computer's turn passes by itself.
            if (mode.players == 2 || mover == 1) {
                int cell = 0;
                while (cell < 25 && cardShare(shot, window, table["Space" + std::to_string(cell)]) > 0.15) ++cell;
                ASSERT_LT(cell, 25) << "player " << mover << " is to move but no cell looks empty";
                window.tap(table.centreOf("Space" + std::to_string(cell)));
                const Layout& controls = confirmOf[static_cast<std::size_t>(mover - 1)];
                ASSERT_TRUE(session.waitToSee([&](const Image& s) { return showsButton(s, window, controls["ConfirmBtn"]); },
                                              10s, "placed"));
                window.tap(controls.centreOf("ConfirmBtn"));
                // The computer may answer between two captures, so the placement's end is Confirm going.
                ASSERT_TRUE(session.waitToSee([&](const Image& s) { return !showsButton(s, window, controls["ConfirmBtn"]); },
                                              10s, "confirmed"));
            } else {
                ASSERT_TRUE(session.waitToSee([&](const Image& s) { return summaryShown(s) || cueOf(s) != mover; }, 20s,
                                              "computer"));
            }
        }
        window.waitForStillness(3s, &shot);
    };
    playRound();
    if (::testing::Test::HasFatalFailure()) return;
    // The computer's turn may pass before the window is still.
    EXPECT_TRUE(checked[1] && (mode.players == 1 || checked[2])) << "the turn cues were not both seen";

    // [Round summary] Each name on one line in its own place, clear of the other, of the title above and
    // of the columns beside.
    session.save(shot, "3-round-summary");
    const Rect& one = table["Player1Text"];
    const Rect& two = table["Player2Text"];
    const float top = std::min(one.y, two.y) - 10;
    const Rect names{one.x - 6, top, one.w + 12, std::max(one.y + one.h, two.y + two.h) + 10 - top};
    const Rect around = window.toWindow(names);
    const Rgb ground = shot.meanOf({around.x, around.y, 3, 3});
    EXPECT_LE(strayPixels(shot, around, ground, {window.toWindow(one), window.toWindow(two)}), 4)
        << "a name in the round summary runs out of its place";
}

TEST(NameWindow, TheWidestNameStaysInItsPlacesAgainstTheComputer) {
    playOneRoundWithTheWidestNames({"long-names-computer", 1, "SinglePlayerButton"});
}

TEST(NameWindow, TheWidestNamesStayInTheirPlacesInAGameOfTwo) {
    playOneRoundWithTheWidestNames({"long-names-two", 2, "TwoPlayersButton"});
}

}  // namespace
}  // namespace test
