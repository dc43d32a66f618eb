// Online matches over a bad network: each device reaches the relay through its own LossyProxy, which delays
// every byte and cuts or resets connections in mid-match. Every cut ends in a rejoin, and both devices end
// the match with the same boards; while a player is away the other sees how long its place is kept; a player
// who is gone for good, or away for a minute, hands the win to the one who stayed, and counts a loss itself,
// once.

#include <gtest/gtest.h>

#include "engine/TextLabel.h"
#include "match/Game.h"
#include "menus/PreferenceKeys.h"
#include "net/Multiplayer.h"
#include "tests/online/OnlineDevices.h"
#include "tests/online/TappingSeat.h"
#include "tests/support/InProcessRelay.h"
#include "tests/support/LossyProxy.h"

namespace {

namespace keys = menus::prefs;
using namespace std::chrono_literals;

// One player at a device, who plays the first empty cell on its turns and goes on to the next round, but
// only while no notice covers the board.
struct Player : test::TappingSeat {
    using TappingSeat::TappingSeat;

    net::Multiplayer& room() { return net::multiplayer(app()); }
    int player() { return game()->player1MemberNumber() == room().localMember()->number ? 1 : 2; }
    bool noticeShown() {
        return screen.isShown("OpponentAwayPanel") || screen.isShown("ReconnectingPanel") ||
               screen.isShown("OpponentDisconnectedPanel") || screen.isShown("SelfDisconnectedPanel") ||
               screen.isShown("WinClaimedPanel");
    }

    void playIfDue() {
        match::Game* g = game();
        if (g == nullptr || noticeShown() || !g->roundInPlay() || g->dealInProgress() || g->cardInMotion()) return;
        if (g->currentPlayer != player() || cardsOnBoard() == playedAt) return;
        tapFirstEmptyCell();
        if (!screen.isShown("ConfirmBtn")) return;
        screen.tap("ConfirmBtn");
        playedAt = cardsOnBoard();
    }

    void nextRoundIfShown() {
        match::Game* g = game();
        if (g == nullptr || g->gameOverTrigged || noticeShown() || !screen.isShown("NextRoundBtn")) return;
        screen.tap("NextRoundBtn");
    }

    void goToMainMenu() {
        screen.tap("MenuButton");
        screen.tap("MainMenuButton");
    }
};

class LossyMatch : public ::testing::Test {
protected:
    explicit LossyMatch(relay::Settings settings = {}) : relay(settings) {}

    test::InProcessRelay relay;
    test::LossyProxy hostLink{relay.boundPort()};
    test::LossyProxy guestLink{relay.boundPort()};
    Player host{hostLink.url(), 21};
    Player guest{guestLink.url(), 22};

    std::string describe(Player& p) {
        match::Game* g = p.game();
        if (g == nullptr) return "screen " + p.app().activeScreenName();
        return std::string(p.room().reconnecting() ? "reconnecting" : p.room().isConnected() ? "connected" : "gone") +
               ", to move " + std::to_string(g->currentPlayer) + ", cards " + std::to_string(p.cardsOnBoard()) +
               ", dealing " + std::to_string(g->dealInProgress()) + ", in play " + std::to_string(g->roundInPlay()) +
               (p.noticeShown() ? ", a notice shown" : "");
    }

    void step(const std::function<bool()>& done, const char* what, double seconds = 30) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                << "waiting for " << what << "; host: " << describe(host) << "; guest: " << describe(guest);
            host.app().step(1.0 / 60);
            guest.app().step(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }

    void meet() {
        for (Player* p : {&host, &guest}) {
            p->screen.tap("PlayButton");
            p->screen.tap("OnlineButton");
        }
        step([&] { return host.screen.isShown("CreateRoomButton") && guest.screen.isShown("JoinRoomButton"); }, "the lobby");
        host.screen.tap("CreateRoomButton");
        step([&] { return host.screen.isShown("LobbyInstruction"); }, "the room");
        const std::string code = host.screen.text("LobbyStatus").substr(9);
        guest.screen.tap("JoinRoomButton");
        guest.screen.tap("JoinGameInput");
        guest.screen.type(code);
        guest.screen.tap("ReadyButton");
        step([&] { return host.game() != nullptr && guest.game() != nullptr; }, "the game screen");
        step([&] { return host.game()->roundInPlay() && guest.game()->roundInPlay(); }, "the first deal");
    }

    static std::int32_t stat(Player& p, std::string_view key) { return p.app().prefs().getInt(key); }
};

TEST_F(LossyMatch, EveryCutInAMatchEndsInARejoinAndBothBoardsEndEqual) {
    hostLink.setDelay(3ms);
    guestLink.setDelay(7ms);
    // Rejoins soon after each cut: the match is about what the rejoins carry, not how long they wait.
    for (Player* p : {&host, &guest}) p->connection->setReconnectWaits(50ms, 400ms);
    meet();

    // Which link goes next, and how: a cut or a reset, each device in turn.
    struct Fault {
        test::LossyProxy* link;
        bool reset;
    };
    const Fault faults[] = {{&guestLink, false}, {&hostLink, true}, {&guestLink, true}, {&hostLink, false}};
    int cuts[2] = {0, 0};
    int placementsSeen = 0;
    int lastCount = host.cardsOnBoard();
    int roundsSeen = 0;
    std::size_t next = 0;
    step([&] {
        host.playIfDue();
        guest.playIfDue();
        if (host.game()->roundInPlay() && host.cardsOnBoard() != lastCount) {
            placementsSeen += std::max(0, host.cardsOnBoard() - lastCount);
            lastCount = host.cardsOnBoard();
            // Every seventh placement the network fails under one device, while both are in the room.
            if (placementsSeen % 7 == 0 && !host.room().reconnecting() && !guest.room().reconnecting()) {
                const Fault& fault = faults[next++ % std::size(faults)];
                ++cuts[fault.link == &hostLink ? 0 : 1];
                fault.reset ? fault.link->resetAll() : fault.link->cutAll();
            }
        }
        if (!host.game()->roundInPlay()) lastCount = 1;
        if (host.screen.isShown("ScoringSummary") && guest.screen.isShown("ScoringSummary") &&
            host.game()->roundNumber > roundsSeen && guest.game()->roundNumber == host.game()->roundNumber) {
            roundsSeen = host.game()->roundNumber;
            EXPECT_EQ(host.board(), guest.board()) << "round " << roundsSeen;
            EXPECT_EQ(host.screen.text("Player1Score"), guest.screen.text("Player1Score"));
            EXPECT_EQ(host.screen.text("Player2Score"), guest.screen.text("Player2Score"));
        }
        // Tried on every step until it takes: a cut at the round's last card may cover a board with a notice.
        for (Player* p : {&host, &guest})
            if (p->game()->roundNumber == roundsSeen) p->nextRoundIfShown();
        return host.game()->gameOverTrigged && guest.game()->gameOverTrigged;
    }, "game over", 240);

    EXPECT_GE(cuts[0] + cuts[1], 6) << "a cut every seventh placement";
    EXPECT_EQ(host.app().log().count("Reconnected to the room"), static_cast<std::size_t>(cuts[0]));
    EXPECT_EQ(guest.app().log().count("Reconnected to the room"), static_cast<std::size_t>(cuts[1]));
    EXPECT_EQ(match::scoreOf(host.game()->player1Score), match::scoreOf(guest.game()->player1Score));
    EXPECT_EQ(match::scoreOf(host.game()->player2Score), match::scoreOf(guest.game()->player2Score));

    // Both finished: one game each, and nothing more once they are back at the menu.
    for (Player* p : {&host, &guest}) {
        EXPECT_EQ(stat(*p, keys::onlineTotalGames), 1);
        EXPECT_EQ(p->app().prefs().getString(keys::onlineMatchInProgress), "");
    }
    const int wins = stat(host, keys::onlineWins) + stat(guest, keys::onlineWins);
    host.goToMainMenu();
    guest.goToMainMenu();
    step([&] { return host.app().activeScreenName() == "MainMenu" && guest.app().activeScreenName() == "MainMenu"; }, "the menus");
    host.screen.frames(2);
    guest.screen.frames(2);
    for (Player* p : {&host, &guest}) EXPECT_EQ(stat(*p, keys::onlineTotalGames), 1);
    EXPECT_EQ(stat(host, keys::onlineWins) + stat(guest, keys::onlineWins), wins);
}

// [The notice] The one who stays sees that the other is reconnecting, with the seconds its place is still kept
// counting down; the one away sees that it is reconnecting; both notices go when it is back.
TEST_F(LossyMatch, TheOneWhoStaysSeesTheSecondsLeftUntilTheOtherIsBack) {
    meet();
    guestLink.setRefusing(true);
    guestLink.cutAll();
    step([&] { return host.screen.isShown("OpponentAwayPanel") && guest.screen.isShown("ReconnectingPanel"); }, "the notices");
    // The devices' clocks run ahead of the wall's here (a frame of 1/60 s every millisecond or so), so the
    // notice may show a little less than the whole 300 s by the time it is seen; from then on it counts down
    // by the device's clock.
    const auto secondsShown = [&] {
        const std::string text = host.screen.text("SecondsLeft");
        EXPECT_TRUE(text.ends_with(" seconds left")) << text;
        return std::stoi(text);
    };
    const int first = secondsShown();
    EXPECT_LE(first, 300);
    EXPECT_GE(first, 280);
    host.screen.frames(120);  // two seconds on the host's clock
    // It counts down. The seconds are rounded up, and 120 frames of 1/60 s may add up to a hair under two
    // seconds, so a notice that first showed a whole 300 may then show 299 or 298.
    const int later = secondsShown();
    EXPECT_LT(later, first);
    EXPECT_GE(later, first - 3);
    EXPECT_FALSE(host.screen.isShown("OpponentDisconnectedPanel"));
    EXPECT_FALSE(host.game()->canClaimWin()) << "an absent player may still come back";

    guestLink.setRefusing(false);
    step([&] { return !host.screen.isShown("OpponentAwayPanel") && !guest.screen.isShown("ReconnectingPanel"); },
         "the return", 20);
    EXPECT_TRUE(guest.app().log().contains("Reconnected to the room"));
    const auto& lines = host.app().log().lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("Other player is back: "); }));
}

// [The win] A player who leaves for good hands the win to the one who stayed, and counts a lost game itself
// when it reaches the menu, once.
class LossyMatchLeaving : public LossyMatch, public ::testing::WithParamInterface<bool> {};

TEST_P(LossyMatchLeaving, TheOneWhoStaysClaimsTheWinAndTheOneWhoLeftCountsOneLoss) {
    const bool hostLeaves = GetParam();
    meet();
    Player& leaver = hostLeaves ? host : guest;
    Player& stayer = hostLeaves ? guest : host;
    leaver.goToMainMenu();
    step([&] { return leaver.app().activeScreenName() == "MainMenu" && stayer.screen.isShown("ClaimWinButton"); },
         "the departure");
    leaver.screen.frames(2);  // the menu screen starts
    EXPECT_EQ(stat(leaver, keys::onlineTotalGames), 1) << "a lost game";
    EXPECT_EQ(stat(leaver, keys::onlineWins), 0);
    EXPECT_EQ(stat(leaver, keys::totalGameCount), 1);
    EXPECT_EQ(stat(stayer, keys::onlineTotalGames), 0) << "nothing until the claim";

    stayer.screen.tap("ClaimWinButton");
    EXPECT_EQ(stat(stayer, keys::onlineTotalGames), 1);
    EXPECT_EQ(stat(stayer, keys::onlineWins), 1);
    EXPECT_FALSE(stayer.screen.isShown("ClaimWinButton"));
    EXPECT_EQ(stayer.game()->opponentLeftText->text, "You win: your opponent left the game.");

    // Back at the menu, and at the menu once more: nothing counts again on either side.
    stayer.screen.tap("MainMenuButton");
    leaver.app().loadScreen("MainMenu");
    step([&] { return stayer.app().activeScreenName() == "MainMenu"; }, "the stayer's menu");
    stayer.screen.frames(2);
    leaver.screen.frames(3);
    for (Player* p : {&host, &guest}) {
        EXPECT_EQ(stat(*p, keys::onlineTotalGames), 1);
        EXPECT_EQ(p->app().prefs().getString(keys::onlineMatchInProgress), "");
    }
    EXPECT_EQ(stat(stayer, keys::onlineWins), 1);
}

INSTANTIATE_TEST_SUITE_P(Either, LossyMatchLeaving, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "HostLeaves" : "GuestLeaves"; });

// [A minute away] The one who stays may claim the win once the other has been away for a minute (its clock
// is stepped past it, not waited); until the claim the other may still come back, and the match goes on. A
// claim ends the match for both: the one who comes back after it is told, and counts the lost game once.
class LossyMatchAway : public LossyMatch, public ::testing::WithParamInterface<bool> {
protected:
    bool hostAway() const { return GetParam(); }
    Player& awayPlayer() { return hostAway() ? host : guest; }
    Player& stayer() { return hostAway() ? guest : host; }
    test::LossyProxy& awayLink() { return hostAway() ? hostLink : guestLink; }

    // The away player's link goes and stays away; the one who stays sees the notice, and waits out the
    // minute but a second: no claim yet.
    void goAwayForAlmostAMinute() {
        awayLink().setRefusing(true);
        awayLink().cutAll();
        step([&] { return stayer().screen.isShown("OpponentAwayPanel"); }, "the away notice");
        stayer().screen.frame(match::Game::claimGraceSeconds - 1);
        EXPECT_FALSE(stayer().game()->canClaimWin()) << "away for less than a minute";
        EXPECT_FALSE(stayer().screen.isShown("ClaimWinButton"));
    }
    void comeBack() {
        awayLink().setRefusing(false);
        step([&] { return !stayer().screen.isShown("OpponentAwayPanel") && !awayPlayer().noticeShown(); }, "the return");
    }
};

TEST_P(LossyMatchAway, AfterAMinuteTheOneWhoStaysClaimsTheWinAndTheOneWhoComesBackIsTold) {
    meet();
    // Away, and back a second after the claim was offered: it is withdrawn, and the match goes on.
    goAwayForAlmostAMinute();
    stayer().screen.frame(2);
    ASSERT_TRUE(stayer().screen.isShown("ClaimWinButton")) << "away for a minute";
    EXPECT_TRUE(stayer().screen.isShown("SecondsLeft")) << "the other may still come back";
    comeBack();
    EXPECT_FALSE(stayer().game()->canClaimWin());
    const int before = host.cardsOnBoard();
    step([&] {
        if (host.cardsOnBoard() < before + 2) {
            host.playIfDue();
            guest.playIfDue();
        }
        return host.cardsOnBoard() == before + 2 && guest.cardsOnBoard() == before + 2 && !host.game()->cardInMotion() &&
               !guest.game()->cardInMotion();
    }, "two placements");

    // Away again: the minute starts anew, and this time the one who stays claims the win.
    goAwayForAlmostAMinute();
    stayer().screen.frame(2);
    stayer().screen.tap("ClaimWinButton");
    EXPECT_TRUE(stayer().screen.isShown("OpponentDisconnectedPanel"));
    EXPECT_FALSE(stayer().screen.isShown("OpponentAwayPanel"));
    EXPECT_EQ(stayer().game()->opponentLeftText->text, "You win: your opponent left the game.");
    EXPECT_EQ(stat(stayer(), keys::onlineTotalGames), 1);
    EXPECT_EQ(stat(stayer(), keys::onlineWins), 1);

    // The other comes back to a match that is over: it is told, and counts it lost, once.
    awayLink().setRefusing(false);
    step([&] { return awayPlayer().screen.isShown("WinClaimedPanel"); }, "the news of the claim");
    EXPECT_TRUE(awayPlayer().game()->decidedByClaim());
    EXPECT_EQ(stat(awayPlayer(), keys::onlineTotalGames), 1);
    EXPECT_EQ(stat(awayPlayer(), keys::onlineWins), 0);
    EXPECT_EQ(awayPlayer().app().prefs().getString(keys::onlineMatchInProgress), "");
    EXPECT_TRUE(stayer().screen.isShown("OpponentDisconnectedPanel")) << "the claim stands";
    EXPECT_FALSE(stayer().screen.isShown("ClaimWinButton"));

    for (Player* p : {&host, &guest}) p->screen.tap("MainMenuButton");
    step([&] { return host.app().activeScreenName() == "MainMenu" && guest.app().activeScreenName() == "MainMenu"; },
         "the menus");
    host.screen.frames(2);
    guest.screen.frames(2);
    EXPECT_EQ(stat(awayPlayer(), keys::onlineTotalGames), 1);
    EXPECT_EQ(stat(awayPlayer(), keys::onlineWins), 0);
    EXPECT_EQ(stat(stayer(), keys::onlineTotalGames), 1);
    EXPECT_EQ(stat(stayer(), keys::onlineWins), 1);
}

// The one who claimed has gone to the menu before the other comes back: the room still tells of the claim.
TEST_P(LossyMatchAway, TheClaimIsToldEvenAfterTheOneWhoClaimedHasLeft) {
    meet();
    goAwayForAlmostAMinute();
    stayer().screen.frame(2);
    stayer().screen.tap("ClaimWinButton");
    stayer().screen.tap("MainMenuButton");
    step([&] { return stayer().app().activeScreenName() == "MainMenu"; }, "the claimant's menu");

    awayLink().setRefusing(false);
    step([&] { return awayPlayer().screen.isShown("WinClaimedPanel"); }, "the news of the claim");
    EXPECT_FALSE(awayPlayer().game()->canClaimWin()) << "no second claim";
    awayPlayer().screen.frames(2);
    EXPECT_EQ(stat(awayPlayer(), keys::onlineTotalGames), 1);
    EXPECT_EQ(stat(awayPlayer(), keys::onlineWins), 0);
    EXPECT_EQ(stat(stayer(), keys::onlineWins), 1);
}

INSTANTIATE_TEST_SUITE_P(Either, LossyMatchAway, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "HostAway" : "GuestAway"; });

// [Time-to-live over] A relay that keeps places for a second and a half: the player who never comes back loses
// its place, the one who stayed may claim the win, and the one who dropped, given up, counts the loss.
class LossyMatchShortPlaces : public LossyMatch {
protected:
    static relay::Settings shortPlaces() {
        relay::Settings settings;
        settings.maxPlayerTtl = 1500ms;
        return settings;
    }
    LossyMatchShortPlaces() : LossyMatch(shortPlaces()) {}
};

TEST_F(LossyMatchShortPlaces, APlaceThatRunsOutLetsTheOneWhoStayedClaimTheWin) {
    guest.connection->setReconnectWaits(50ms, 400ms);  // the attempt after the network is back comes soon
    meet();
    guestLink.setRefusing(true);
    guestLink.cutAll();
    step([&] { return host.screen.isShown("OpponentAwayPanel"); }, "the notice");
    step([&] { return host.screen.isShown("OpponentDisconnectedPanel"); }, "the place running out");
    EXPECT_FALSE(host.screen.isShown("OpponentAwayPanel"));
    host.screen.tap("ClaimWinButton");
    EXPECT_EQ(stat(host, keys::onlineWins), 1);

    guestLink.setRefusing(false);
    step([&] { return guest.screen.isShown("SelfDisconnectedPanel"); }, "the guest giving up", 30);
    EXPECT_EQ(stat(guest, keys::onlineTotalGames), 0) << "counted when it next reaches the menu";
    guest.screen.tap("MainMenuButton");
    step([&] { return guest.app().activeScreenName() == "MainMenu"; }, "the guest's menu");
    guest.screen.frames(2);  // the menu screen starts
    EXPECT_EQ(stat(guest, keys::onlineTotalGames), 1);
    EXPECT_EQ(stat(guest, keys::onlineWins), 0);
}

}  // namespace
