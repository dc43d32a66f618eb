// Whole online games between two devices of this process, each with its WebSocket connection, on a relay
// over loopback: from the lobby through every round to game over, as two players tap their way through.

#include <gtest/gtest.h>

#include "engine/Button.h"
#include "engine/TextLabel.h"
#include "match/EventHandler.h"
#include "match/Game.h"
#include "menus/InGameMenu.h"
#include "menus/PreferenceKeys.h"
#include "net/Multiplayer.h"
#include "tests/online/OnlineDevices.h"
#include "tests/online/TappingSeat.h"
#include "tests/support/InProcessRelay.h"

namespace {

namespace keys = menus::prefs;

// One player at a device: taps the first empty cell and confirms on each of its turns.
struct Seat : test::TappingSeat {
    using TappingSeat::TappingSeat;

    int player() { return net::multiplayer(app()).isHost() ? 1 : 2; }

    // Plays this device's turn if it is due.
    void playIfDue() {
        match::Game* g = game();
        if (g == nullptr || !g->roundInPlay() || g->dealInProgress() || g->cardInMotion()) return;
        if (g->currentPlayer != player() || cardsOnBoard() == playedAt) return;
        tapFirstEmptyCell();
        screen.tap("ConfirmBtn");
        playedAt = cardsOnBoard();
    }

    void nextRoundIfShown() {
        match::Game* g = game();
        // Once the match is decided the button is left alone, so a late call cannot ask for a
        // round beyond the last.
        if (g == nullptr || g->gameOverTrigged || !screen.isShown("NextRoundBtn")) return;
        screen.tap("NextRoundBtn");
    }
};

class OnlineGame : public ::testing::Test {
protected:
    // Goes into the timeout message of `step`, which may fire in the lobby, hence the answer for a
    // null game.
    static std::string describe(Seat& seat) {
        match::Game* g = seat.game();
        if (g == nullptr) return "no game, screen " + seat.app().activeScreenName();
        net::Multiplayer& room = net::multiplayer(seat.app());
        // Being in a room and being connected are reported apart, because a device that is
        // reconnecting keeps its room while its connection is gone.
        return std::string(room.inRoom() ? "in room" : "no room") + (room.isConnected() ? ", connected" : ", gone") +
               ", player " + std::to_string(seat.player()) + " to move " + std::to_string(g->currentPlayer) +
               ", cards " + std::to_string(seat.cardsOnBoard()) + ", dealing " + std::to_string(g->dealInProgress()) +
               ", in play " + std::to_string(g->roundInPlay()) + ", moving " + std::to_string(g->cardInMotion());
    }

    // Declared before the seats: their initialisers need its url, and members are destroyed in
    // reverse order, so both devices are gone before the relay is.
    test::InProcessRelay relay;
    Seat host{relay.url(), 11};
    Seat guest{relay.url(), 12};

    // Checks `done` before each pair of frames, so a condition that already holds costs no frame,
    // and a condition that plays turns does so once per pair. The limit is real time, while each
    // frame adds 1/60 s to the devices' clocks. With a pause of 200 microseconds, those clocks can
    // run up to about 83 times faster than the wall's.
    void step(const std::function<bool()>& done, const char* what, double seconds = 60) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            // A fatal assertion needs a void function and returns only from `step`; the calling
            // test carries on after a timeout.
            ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                << "waiting for " << what << "; host: " << describe(host) << "; guest: " << describe(guest);
            host.app().step(1.0 / 60);
            guest.app().step(1.0 / 60);
            // Frames alone would spin through game time; the real pause gives the loopback traffic
            // a chance to arrive between them.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    static void openLobby(Seat& seat) {
        seat.screen.tap("PlayButton");
        seat.screen.tap("OnlineButton");
    }

    static void typeName(Seat& seat, const std::string& name) {
        seat.screen.tap("OnlinePlayerInput");
        seat.screen.type(name);
    }

    // Returns once both devices have a Game, which may be before the cards are dealt. Tests that
    // play or read the board first wait for `roundInPlay` on both sides.
    void meet() {
        openLobby(host);
        openLobby(guest);
        // Each device reaches its lobby over its own connection, so neither may be tapped further
        // until both show their buttons.
        step([&] { return host.screen.isShown("CreateRoomButton") && guest.screen.isShown("JoinRoomButton"); }, "the lobby");
        typeName(host, "Ada");
        typeName(guest, "Bo");
        host.screen.tap("CreateRoomButton");
        step([&] { return host.screen.isShown("LobbyInstruction"); }, "the room");
        // The room code is whatever follows the first nine characters of the status label, so this
        // depends on the length of that label's lead-in. The label is read only after
        // LobbyInstruction shows that the room exists.
        const std::string code = host.screen.text("LobbyStatus").substr(9);
        guest.screen.tap("JoinRoomButton");
        guest.screen.tap("JoinGameInput");
        guest.screen.type(code);
        guest.screen.tap("ReadyButton");
        step([&] { return host.game() != nullptr && guest.game() != nullptr; }, "the game screen");
    }
};

TEST_F(OnlineGame, AWholeMatchEndsAlikeOnBothDevices) {
    meet();
    step([&] { return host.game()->roundInPlay() && guest.game()->roundInPlay(); }, "the first deal");
    EXPECT_EQ(guest.screen.text("Player1Name"), "Ada") << "the other member's nickname";
    EXPECT_EQ(host.screen.text("Player2Name"), "Bo");

    int roundsSeen = 0;
    // The whole match is played inside the condition, which `step` calls again before every pair
    // of frames until both devices report game over.
    step([&] {
        host.playIfDue();
        guest.playIfDue();
        // Each round's summary: both boards and both running totals agree before anyone goes on.
        if (host.screen.isShown("ScoringSummary") && guest.screen.isShown("ScoringSummary") &&
            host.game()->roundNumber > roundsSeen && guest.game()->roundNumber == host.game()->roundNumber) {
            // The summary stays up for many frames, and this makes the checks run once per round:
            // after round 1 the test 1 > 1 fails until round 2's summary appears. Requiring equal
            // round numbers keeps a device that is ahead from being compared with one that is
            // behind.
            roundsSeen = host.game()->roundNumber;
            EXPECT_EQ(host.board(), guest.board()) << "round " << roundsSeen;
            EXPECT_EQ(host.screen.text("Player1Score"), guest.screen.text("Player1Score"));
            EXPECT_EQ(host.screen.text("Player2Score"), guest.screen.text("Player2Score"));
            // Tapped only after the comparison, since going on would replace the boards and totals
            // just being checked.
            host.nextRoundIfShown();
            guest.nextRoundIfShown();
        }
        return host.game()->gameOverTrigged && guest.game()->gameOverTrigged;
    }, "game over", 120);

    // `roundsSeen` rises only where the boards were compared, so this also proves that those
    // checks really ran.
    EXPECT_GE(roundsSeen, 3);
    const int total1 = match::scoreOf(host.game()->player1Score);
    const int total2 = match::scoreOf(host.game()->player2Score);
    EXPECT_GE(std::max(total1, total2), match::Game::WINNING_SCORE);
    EXPECT_EQ(match::scoreOf(guest.game()->player1Score), total1);
    EXPECT_EQ(match::scoreOf(guest.game()->player2Score), total2);

    // Each device counts the online game from its own player's side.
    for (Seat* seat : {&host, &guest}) {
        engine::PreferenceStore& stats = seat->app().prefs();
        // Strictly greater on either side, so equal totals would count as a win for neither
        // device.
        const bool won = seat == &host ? total1 > total2 : total2 > total1;
        EXPECT_EQ(stats.getInt(keys::onlineTotalGames), 1);
        EXPECT_EQ(stats.getInt(keys::onlineWins), won ? 1 : 0);
        EXPECT_GT(stats.getInt(keys::onlineBestRoundScore), 0);
        EXPECT_EQ(stats.getInt(keys::totalGameCount), 1);
    }
}

// [Restart] The guest asks, the host accepts: both devices leave the game screen through "Empty" and start
// a new match, with a new deal and the scores back at 0.
TEST_F(OnlineGame, AnAcceptedRestartStartsAFreshMatchOnBothDevices) {
    meet();
    step([&] { return host.game()->roundInPlay() && guest.game()->roundInPlay(); }, "the first deal");
    // Four placements, then nobody plays on: both boards hold the starter and four cards.
    step([&] {
        // Play stops once the host's board holds five cards, but the wait goes on until the
        // guest's board has caught up and no card is moving on either side. The board saved below
        // is therefore a settled one.
        if (host.cardsOnBoard() < 5) {
            host.playIfDue();
            guest.playIfDue();
        }
        return host.cardsOnBoard() == 5 && guest.cardsOnBoard() == 5 && !host.game()->cardInMotion() &&
               !guest.game()->cardInMotion();
    }, "four placements");
    // Right after the host accepts, the old match is still active and in play, so "in play" alone
    // would be satisfied at once. A later load frame on each device proves that the screen was
    // loaded anew.
    const std::uint64_t hostLoadedAt = host.app().screenLoadedAtFrame();
    const std::uint64_t guestLoadedAt = guest.app().screenLoadedAtFrame();
    const auto firstDeal = host.board();

    guest.screen.tap("MenuButton");
    guest.screen.tap("RestartButton");
    EXPECT_TRUE(guest.screen.isShown("WaitingForRestart"));
    step([&] { return host.screen.isShown("ConfirmRestartDialog"); }, "the host's question");
    host.screen.tap("AcceptButton");
    bool guestWentThroughEmpty = false;
    step([&] {
        // "Empty" is only passed through, so it is looked for on every step and remembered; by the
        // time the new match is ready, the active screen has changed again.
        guestWentThroughEmpty = guestWentThroughEmpty || guest.app().activeScreenName() == "Empty";
        return host.game() != nullptr && guest.game() != nullptr && host.app().screenLoadedAtFrame() > hostLoadedAt &&
               guest.app().screenLoadedAtFrame() > guestLoadedAt && host.game()->roundInPlay() && guest.game()->roundInPlay() &&
               !guest.game()->dealInProgress() && !host.game()->dealInProgress();
    }, "the new match");
    EXPECT_TRUE(guestWentThroughEmpty);
    // The roles must survive the restart, because `player()` derives the player number from them.
    EXPECT_TRUE(net::multiplayer(host.app()).isHost()) << describe(host);
    EXPECT_EQ(host.cardsOnBoard(), 1) << "only the starter card";
    EXPECT_EQ(host.board(), guest.board());
    EXPECT_NE(host.board(), firstDeal);
    for (Seat* seat : {&host, &guest}) {
        EXPECT_EQ(seat->screen.text("Player1Score"), "0");
        EXPECT_EQ(seat->screen.text("Player2Score"), "0");
        EXPECT_EQ(seat->game()->roundNumber, 1);
    }
}

TEST_F(OnlineGame, ADeclinedRestartClosesBothDialogsAndTheMatchGoesOn) {
    meet();
    step([&] { return host.game()->roundInPlay() && guest.game()->roundInPlay(); }, "the first deal");
    // Kept only to compare addresses at the end: the same object means that the game screen was
    // not loaded again.
    const match::Game* hostGame = host.game();
    guest.screen.tap("MenuButton");
    guest.screen.tap("RestartButton");
    step([&] { return host.screen.isShown("ConfirmRestartDialog"); }, "the host's question");
    host.screen.tap("DeclineButton");
    // The host's own menu closes with the tap, so no stepping is needed. The guest learns of the
    // refusal over the network and has to be waited for.
    EXPECT_FALSE(host.screen.isShown("InGameMenuPanel"));
    step([&] { return !guest.screen.isShown("WaitingForRestart"); }, "the refusal");
    EXPECT_FALSE(guest.screen.isShown("InGameMenuPanel"));
    EXPECT_EQ(host.game(), hostGame) << "no reload";
}

// [Restart, asked again and again] After the host declines, the guest's requests are ignored for a while,
// even ten a second sent straight through the relay, and the guest's restart button says the restart was
// declined. Once the pause is over (both clocks stepped past it) the guest may ask again.
TEST_F(OnlineGame, AfterADeclinedRestartTheGuestCannotAskAgainForAWhile) {
    meet();
    step([&] { return host.game()->roundInPlay() && guest.game()->roundInPlay(); }, "the first deal");
    guest.screen.tap("MenuButton");
    guest.screen.tap("RestartButton");
    step([&] { return host.screen.isShown("ConfirmRestartDialog"); }, "the host's question");
    host.screen.tap("DeclineButton");
    step([&] { return !guest.screen.isShown("WaitingForRestart"); }, "the refusal");

    // Both lambdas look the button up on each call, so the same checks can be repeated after the
    // pause has run out.
    const auto restartControl = [&] { return guest.app().findNode("RestartButton", true); };
    const auto caption = [&] { return restartControl()->findChild("Text")->getComponent<engine::TextLabel>()->text; };
    guest.screen.tap("MenuButton");
    EXPECT_EQ(caption(), "Restart declined");
    EXPECT_FALSE(restartControl()->getComponent<engine::Button>()->interactable);
    // The tap goes to a button that is not interactable, so it must not bring up the waiting
    // dialog.
    guest.screen.tap("RestartButton");
    EXPECT_FALSE(guest.screen.isShown("WaitingForRestart"));
    guest.screen.tap("ResumeButton");

    // A guest that sends the requests itself, ten a second on its clock.
    constexpr int requests = 20;
    // The event is sent directly, bypassing the disabled button, so the host's own refusal is what
    // gets tested. Six frames of 1/60 s make 0.1 s, or ten requests a second on the guest's clock.
    // The host gets one frame per request, about a third of a second over all twenty.
    for (int i = 0; i < requests; ++i) {
        match::EventHandler::SendRequestRestartGameEvent(guest.app());
        guest.screen.frames(6);
        host.screen.frame();
        EXPECT_FALSE(host.screen.isShown("ConfirmRestartDialog")) << "request " << i;
    }
    // A missing dialog could simply mean that the requests are still on their way. Waiting for
    // exactly twenty log entries shows that each one arrived and was ignored.
    step([&] { return host.app().log().count("warning: Ignored game event 4 from sender 2: a restart was declined here a moment ago") ==
                      static_cast<std::size_t>(requests); },
         "the requests");
    EXPECT_FALSE(host.screen.isShown("ConfirmRestartDialog"));

    // One long frame on each device takes the place of a real wait. Both are needed: the host's
    // clock governs whether it ignores requests, and the guest's governs its button.
    host.screen.frame(menus::InGameMenu::declinePauseSeconds);
    guest.screen.frame(menus::InGameMenu::declinePauseSeconds);
    guest.screen.tap("MenuButton");
    EXPECT_EQ(caption(), "Restart");
    guest.screen.tap("RestartButton");
    EXPECT_TRUE(guest.screen.isShown("WaitingForRestart"));
    step([&] { return host.screen.isShown("ConfirmRestartDialog"); }, "the host's question, once more");
}

// [Leaving] Whoever leaves reaches the menu screen; the one left behind is told, and can no longer restart.
class OnlineGameLeaving : public OnlineGame, public ::testing::WithParamInterface<bool> {};

TEST_P(OnlineGameLeaving, ThePlayerWhoLeavesReachesTheMenuAndTheOtherIsTold) {
    const bool hostLeaves = GetParam();
    meet();
    step([&] { return host.game()->roundInPlay() && guest.game()->roundInPlay(); }, "the first deal");
    Seat& leaver = hostLeaves ? host : guest;
    Seat& stayer = hostLeaves ? guest : host;
    leaver.screen.tap("MenuButton");
    leaver.screen.tap("MainMenuButton");
    step([&] { return leaver.app().activeScreenName() == "MainMenu" && stayer.screen.isShown("OpponentDisconnectedPanel"); },
         "the departure");
    // The in-game menu still opens for the one left behind, but without the restart button, as
    // nobody is there to accept.
    stayer.screen.tap("MenuButton");
    EXPECT_FALSE(stayer.screen.isShown("RestartButton"));
}

INSTANTIATE_TEST_SUITE_P(Either, OnlineGameLeaving, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "HostLeaves" : "GuestLeaves"; });

// The relay goes away in mid-match: the device tries to take its place back, says so, and the player can
// still leave for the menu; the match went with the relay, so leaving it now costs nothing.
TEST(OnlineGameConnection, ALostConnectionIsTriedAgainAndTheMenuIsStillReached) {
    auto relay = std::make_unique<test::InProcessRelay>();
    Seat host{relay->url(), 41};
    Seat guest{relay->url(), 42};
    // Returns a bool, so the ASSERT_TRUE around each call ends this test at once on a timeout,
    // here after ten real seconds.
    const auto step = [&](const std::function<bool()>& done) {
        return test::stepUntil({&host.app(), &guest.app()}, done, 10);
    };
    host.screen.tap("PlayButton");
    host.screen.tap("OnlineButton");
    guest.screen.tap("PlayButton");
    guest.screen.tap("OnlineButton");
    ASSERT_TRUE(step([&] { return host.screen.isShown("CreateRoomButton") && guest.screen.isShown("JoinRoomButton"); }));
    host.screen.tap("CreateRoomButton");
    ASSERT_TRUE(step([&] { return host.screen.isShown("LobbyInstruction"); }));
    guest.screen.tap("JoinRoomButton");
    guest.screen.tap("JoinGameInput");
    guest.screen.type(host.screen.text("LobbyStatus").substr(9));
    guest.screen.tap("ReadyButton");
    // Only the guest's round has to be in play, as the checks that follow look at the guest alone.
    ASSERT_TRUE(step([&] { return host.game() != nullptr && guest.game() != nullptr && guest.game()->roundInPlay(); }));

    relay.reset();  // the server goes away under both devices
    ASSERT_TRUE(step([&] { return guest.screen.isShown("ReconnectingPanel"); }));
    EXPECT_TRUE(guest.app().log().contains("Connection lost, reconnecting: ServerShutdown"));
    // Losing the connection does not give up the room: the guest still counts as in it while it
    // tries to return.
    EXPECT_TRUE(net::multiplayer(guest.app()).inRoom());
    guest.screen.tap("MainMenuButton");
    ASSERT_TRUE(step([&] { return guest.app().activeScreenName() == "MainMenu"; }));
    // Leaving for the menu must also end the attempts to reconnect, or they would go on behind the
    // menu screen.
    EXPECT_FALSE(net::multiplayer(guest.app()).reconnecting());
    EXPECT_EQ(guest.app().prefs().getInt(keys::onlineTotalGames), 0) << "the match went with its server, not with the player";
}

}  // namespace
