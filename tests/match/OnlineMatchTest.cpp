#include <gtest/gtest.h>

#include "OnlinePair.h"
#include "cards/Selectable.h"
#include "engine/TextLabel.h"
#include "match/BoardSpace.h"
#include "match/EventHandler.h"
#include "menus/InGameMenu.h"
#include "menus/PreferenceKeys.h"
#include "screens/ScreenNames.h"
#include "table/DragAndDrop.h"

namespace {

using test::OnlinePair;
using test::TableDriver;
using test::boardOf;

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
// The guest's readiness reaches the host after the deck, as in a round whose deal the guest took part in
// while its player still looked at the last round's summary.
TEST(OnlineMatch, APlacementBeforeTheHostHasDealtWaitsForTheHostsDeal) {
    bool late = true;
    OnlinePair pair(1, [&late](test::LoopbackRoom& room) {
        room.onTheWay = [&late](int from, int to, std::uint8_t code, net::EventPayload&) {
            const bool guestToHost = from == 2 && to == 1;
            const bool held = code == match::EventHandler::SendNextRoundEventCode ||
                              code == match::EventHandler::SendSwitchPlayerEventCode;
            return late && guestToHost && held ? test::LoopbackRoom::Fate::holdBack : test::LoopbackRoom::Fate::pass;
        };
    });
    match::Game& host = pair.host.game();
    match::Game& guest = pair.guest.game();
    pair.waitUntil([&] { return OnlinePair::dealt(pair.guest); });
    ASSERT_TRUE(host.dealInProgress()) << "the host has not dealt yet";
    ASSERT_EQ(guest.currentPlayer, 2) << "the host deals, so the guest places first";
    pair.guest.frame();
    const std::string card = guest.player2CardList.back()->name();
    pair.guest.tapCell(0);
    pair.guest.confirm();
    late = false;
    pair.room.releaseHeld();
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
