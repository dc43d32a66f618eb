#include <gtest/gtest.h>

#include "LoopbackRoom.h"
#include "TableDriver.h"
#include "cards/Selectable.h"
#include "engine/TextLabel.h"
#include "match/BoardSpace.h"
#include "match/EventHandler.h"
#include "menus/InGameMenu.h"
#include "menus/PreferenceKeys.h"
#include "screens/ScreenNames.h"
#include "table/DragAndDrop.h"

namespace {

using test::TableDriver;

// Two devices of one online game in this process: the host (player 1) and the guest (player 2).
// The host's seed decides the first dealer: with seed 1 the host deals (the guest places first), with
// seed 2 the guest deals (the host places first, the guest places last).
struct OnlinePair {
    explicit OnlinePair(std::uint64_t hostSeed = 1) : host(options(hostSeed)), guest(options(hostSeed + 1)) {
        room.join(net::multiplayer(host.app()), "Ada");
        room.join(net::multiplayer(guest.app()), "Bea");
        net::multiplayer(host.app()).loadScreen(screens::gameScreen);
        frames(4);
    }
    static test::TableOptions options(std::uint64_t seed) {
        test::TableOptions o;
        o.seed = seed;
        return o;
    }
    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) {
            host.frame();
            guest.frame();
        }
    }
    static bool dealt(TableDriver& d) {
        auto* g = d.app().findFirstActive<match::Game>();
        return g != nullptr && g->roundInPlay() && !g->dealInProgress();
    }
    bool dealtOnBoth() { return dealt(host) && dealt(guest); }
    void waitUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 20000 && !done(); ++i) frames();
        ASSERT_TRUE(done());
    }
    TableDriver& toMove() { return host.game().currentPlayer == 1 ? host : guest; }
    bool movesSettled() { return !host.game().cardInMotion() && !guest.game().cardInMotion(); }
    // The player to move taps the first empty cell and confirms; the other device shows the card arrive.
    void placeAndConfirm() {
        TableDriver& mover = toMove();
        const int placedBefore = 25 - emptyCells(host);
        mover.tapCell(mover.firstEmptyCell());
        mover.confirm();
        waitUntil([&] { return movesSettled() && 25 - emptyCells(host) == placedBefore + 1 && 25 - emptyCells(guest) == placedBefore + 1; });
    }
    static int emptyCells(TableDriver& d) {
        int n = 0;
        for (int c = 0; c < 25; ++c) n += d.cardOn(c) == nullptr ? 1 : 0;
        return n;
    }

    test::LoopbackRoom room;
    TableDriver host;
    TableDriver guest;
};

std::vector<std::string> boardOf(TableDriver& d) {
    std::vector<std::string> codes;
    for (int c = 0; c < 25; ++c) codes.push_back(d.cardOn(c) != nullptr ? d.cardOn(c)->name() : "-");
    return codes;
}

// [Online] Two devices deal from the host's deck, each lets only its own player move, and both hold the
// same board and the same scores at the end of the round.
TEST(OnlineMatch, BothDevicesPlayTheSameRound) {
    OnlinePair pair;
    ASSERT_EQ(pair.guest.app().activeScreenName(), screens::gameScreen) << "the guest follows the host's screen";
    pair.waitUntil([&] { return pair.dealtOnBoth(); });
    pair.frames();

    match::Game& host = pair.host.game();
    match::Game& guest = pair.guest.game();
    EXPECT_EQ(host.dealer, guest.dealer);
    EXPECT_EQ(boardOf(pair.host), boardOf(pair.guest));
    EXPECT_EQ(host.player1CardList.back()->name(), guest.player1CardList.back()->name());
    EXPECT_EQ(pair.host.text("Player1Name"), "Ada");
    EXPECT_EQ(pair.guest.text("Player1Name"), "Ada");
    EXPECT_EQ(pair.guest.text("Player2Name"), "Bea");

    // The card to move shows on both devices, but moves only on its owner's.
    const int current = host.currentPlayer;
    engine::Node* onHost = host.stackOf(current).back();
    engine::Node* onGuest = guest.stackOf(current).back();
    EXPECT_TRUE(onHost->getComponent<cards::Selectable>()->faceUp);
    EXPECT_TRUE(onGuest->getComponent<cards::Selectable>()->faceUp);
    EXPECT_EQ(onHost->getComponent<table::DragAndDrop>()->isActiveAndEnabled(), current == 1);
    EXPECT_EQ(onGuest->getComponent<table::DragAndDrop>()->isActiveAndEnabled(), current == 2);
    TableDriver& idle = current == 1 ? pair.guest : pair.host;
    idle.tapCell(0);
    EXPECT_EQ(idle.cardOn(0), nullptr) << "taps are ignored on the other player's turn";

    for (int placement = 0; placement < 24; ++placement) pair.placeAndConfirm();
    pair.waitUntil([&] { return pair.host.isShown("ScoringSummary") && pair.guest.isShown("ScoringSummary"); });
    EXPECT_EQ(boardOf(pair.host), boardOf(pair.guest));
    for (const char* label : {"Player1RoundScore", "Player2RoundScore", "Player1Score", "Player2Score"})
        EXPECT_EQ(pair.host.text(label), pair.guest.text(label)) << label;

    // The next round waits for both players.
    pair.host.tapControl("NextRoundBtn");
    pair.frames(3);
    EXPECT_TRUE(pair.host.isShown("WaitingPanel"));
    pair.guest.tapControl("NextRoundBtn");
    pair.waitUntil([&] { return pair.dealtOnBoth(); });
    pair.frames();
    EXPECT_FALSE(pair.host.isShown("WaitingPanel"));
    EXPECT_EQ(host.roundNumber, 2);
    EXPECT_EQ(host.dealer, guest.dealer);
    EXPECT_EQ(boardOf(pair.host), boardOf(pair.guest));
}

// [Online] The guest asks for a restart; the host declines, then, asked again later, accepts and both follow.
TEST(OnlineMatch, RestartHandshake) {
    OnlinePair pair;
    pair.waitUntil([&] { return pair.dealtOnBoth(); });
    pair.guest.tapControl("MenuButton");
    pair.guest.tapControl("RestartButton");
    pair.frames(3);
    EXPECT_TRUE(pair.guest.isShown("WaitingForRestart"));
    ASSERT_TRUE(pair.host.isShown("ConfirmRestartDialog"));
    pair.host.tapControl("DeclineButton");
    pair.frames(3);
    EXPECT_FALSE(pair.host.isShown("ConfirmRestartDialog"));
    EXPECT_FALSE(pair.guest.isShown("InGameMenuPanel"));

    // Asked again once the pause after a refusal is over.
    pair.host.frame(menus::InGameMenu::declinePauseSeconds);
    pair.guest.frame(menus::InGameMenu::declinePauseSeconds);
    pair.guest.tapControl("MenuButton");
    pair.guest.tapControl("RestartButton");
    pair.frames(3);
    pair.host.tapControl("AcceptButton");
    pair.frames(6);
    pair.waitUntil([&] { return pair.dealtOnBoth(); });
    EXPECT_EQ(pair.host.game().roundNumber, 1);
    EXPECT_EQ(pair.guest.game().roundNumber, 1);
    EXPECT_EQ(boardOf(pair.host), boardOf(pair.guest));
}

// [Online] When the other player leaves, the notice shows, the board stays, and restart is no longer offered.
TEST(OnlineMatch, TheOtherPlayerLeaving) {
    OnlinePair pair;
    pair.waitUntil([&] { return pair.dealtOnBoth(); });
    const auto before = boardOf(pair.host);
    pair.guest.tapControl("MenuButton");
    pair.guest.tapControl("MainMenuButton");
    pair.frames(3);
    EXPECT_EQ(pair.guest.app().activeScreenName(), screens::menuScreen);
    EXPECT_TRUE(pair.host.isShown("OpponentDisconnectedPanel"));
    EXPECT_EQ(boardOf(pair.host), before);
    EXPECT_TRUE(pair.host.app().log().contains("Other player has left room"));
    EXPECT_EQ(pair.host.app().findNode("RestartButton", true)->activeSelf(), false);
}

// [Online] A claim of the win counts only from the other player of the match, also once that player has left
// the room (it claimed, then went, and the room tells of the claim later), and only once: this device's player
// counts the match lost, and may claim nothing itself.
TEST(OnlineMatch, AClaimOfTheWinCountsOnceFromTheOtherPlayerOnly) {
    OnlinePair pair;
    pair.waitUntil([&] { return pair.dealtOnBoth(); });
    match::Game& guest = pair.guest.game();
    const auto claim = [&](net::EventPayload content, int sender) {
        net::multiplayer(pair.guest.app()).receiveEvent(match::EventHandler::SendClaimWinEventCode, std::move(content), sender);
        pair.frames(2);
    };
    const auto games = [&] { return pair.guest.app().prefs().getInt(menus::prefs::onlineTotalGames); };
    claim(std::monostate{}, 2);  // its own
    claim(std::int32_t{1}, 1);   // with a payload
    claim(std::monostate{}, 3);  // from nobody of this match
    EXPECT_FALSE(guest.decidedByClaim());
    EXPECT_FALSE(pair.guest.isShown("WinClaimedPanel"));
    EXPECT_EQ(games(), 0);

    pair.host.tapControl("MenuButton");
    pair.host.tapControl("MainMenuButton");
    pair.frames(3);
    ASSERT_TRUE(pair.guest.isShown("ClaimWinButton"));
    claim(std::monostate{}, 1);
    EXPECT_TRUE(guest.decidedByClaim());
    EXPECT_TRUE(pair.guest.isShown("WinClaimedPanel"));
    EXPECT_FALSE(pair.guest.isShown("OpponentDisconnectedPanel")) << "one notice at a time";
    EXPECT_FALSE(guest.canClaimWin());
    EXPECT_EQ(games(), 1);
    EXPECT_EQ(pair.guest.app().prefs().getInt(menus::prefs::onlineWins), 0);
    claim(std::monostate{}, 1);
    EXPECT_EQ(games(), 1) << "counted once";
}

// [Online] The guest finishes its deal while the host's deal still waits for its next readiness check,
// and places at once: its placement waits on the host until the host has dealt, instead of being lost.
TEST(OnlineMatch, APlacementBeforeTheHostHasDealtWaitsForTheHostsDeal) {
    OnlinePair pair;
    match::Game& host = pair.host.game();
    match::Game& guest = pair.guest.game();
    pair.waitUntil([&] { return OnlinePair::dealt(pair.guest); });
    ASSERT_TRUE(host.dealInProgress()) << "the host has not dealt yet";
    ASSERT_EQ(guest.currentPlayer, 2) << "the host deals, so the guest places first";
    pair.guest.frame();
    const std::string card = guest.player2CardList.back()->name();
    pair.guest.tapCell(0);
    pair.guest.confirm();
    pair.frames(3);

    pair.waitUntil([&] { return pair.dealtOnBoth() && pair.movesSettled() && host.cardOnCell(0) != nullptr; });
    ASSERT_NE(host.cardOnCell(0), nullptr) << "the guest's placement reached the host's board";
    EXPECT_EQ(host.cardOnCell(0)->name(), card);
    EXPECT_EQ(boardOf(pair.host), boardOf(pair.guest));
    EXPECT_EQ(host.currentPlayer, 1);
    EXPECT_EQ(guest.currentPlayer, 1);
    EXPECT_EQ(host.player2CardList.size(), 11u);
    EXPECT_TRUE(pair.host.app().log().contains("Received switch player event"));
    pair.frames();
    pair.placeAndConfirm();  // and the match goes on
    EXPECT_EQ(boardOf(pair.host), boardOf(pair.guest));
    EXPECT_EQ(guest.currentPlayer, 2);
}

// [Online] The guest confirms the round's last card and leaves in the same frame: the host still plays
// that card, from the member who sent it, and scores the round.
TEST(OnlineMatch, ALastPlacementSentJustBeforeLeavingStillCounts) {
    OnlinePair pair(2);
    pair.waitUntil([&] { return pair.dealtOnBoth(); });
    pair.frames();
    match::Game& host = pair.host.game();
    ASSERT_EQ(host.dealer, 2) << "the guest deals, so it places last";
    for (int placement = 0; placement < 23; ++placement) pair.placeAndConfirm();
    match::Game& guest = pair.guest.game();
    ASSERT_EQ(guest.currentPlayer, 2);
    const int cell = pair.guest.firstEmptyCell();
    const std::string card = guest.player2CardList.back()->name();
    pair.guest.tapCell(cell);
    pair.guest.confirm();
    net::multiplayer(pair.guest.app()).leaveRoom(true);

    pair.waitUntil([&] { return pair.host.isShown("ScoringSummary"); });
    EXPECT_FALSE(pair.host.app().log().contains("no member of this room"));
    ASSERT_NE(host.cardOnCell(cell), nullptr);
    EXPECT_EQ(host.cardOnCell(cell)->name(), card);
    EXPECT_TRUE(pair.host.isShown("OpponentDisconnectedPanel"));
}

}  // namespace
