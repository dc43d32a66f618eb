#include <gtest/gtest.h>

#include "DealByHand.h"
#include "RecordingConnection.h"
#include "TableDriver.h"
#include "cards/Deck.h"
#include "cards/Scoring.h"
#include "engine/TextLabel.h"
#include "match/BoardSpace.h"
#include "match/EventHandler.h"
#include "screens/ScreenNames.h"
#include "table/ConfirmBtn.h"
#include "table/DragAndDrop.h"

namespace {

using match::EventHandler;
using test::TableDriver;

// The guest's device of an online game (player 2), with the host's events in the test's hands.
struct GuestTable {
    GuestTable() : link(test::joinOnlineRoom(net::multiplayer(table.app()), false)) {
        table.app().loadScreen(screens::gameScreen);
        table.frame();
    }
    net::Multiplayer& room() { return net::multiplayer(table.app()); }
    void fromHost(std::uint8_t code, net::EventPayload content) { room().receiveEvent(code, std::move(content), 1); }
    void frames(int n = 3) {
        for (int i = 0; i < n; ++i) table.frame();
    }
    std::vector<std::string> deckFor(std::uint64_t seed) {
        auto deck = cards::Deck::GenerateDeck();
        engine::Random random(seed);
        cards::Deck::Shuffle(deck, random);
        return deck;
    }
    // The host's part of the exchange of the coming deal, its secret drawn from `seed`; the deck it makes.
    std::vector<std::string> hostTakesPart(std::uint64_t seed) { return test::hostTakesPart(table, link, seed); }
    // The host deals with itself as dealer, so the guest places first and the host places last.
    std::vector<std::string> hostDeals(std::uint64_t seed = 7) {
        fromHost(EventHandler::SendNextRoundEventCode, std::monostate{});
        fromHost(EventHandler::SendDealerEventCode, 1);
        std::vector<std::string> deck = hostTakesPart(seed);
        fromHost(EventHandler::SendDeckEventCode, deck);
        frames();
        table.waitForDeal();
        return deck;
    }
    void guestPlaces() {
        table.tapCell(table.firstEmptyCell());
        table.confirm();
        frames();
    }
    void hostPlaces(int cell) {
        fromHost(EventHandler::SendSwitchPlayerEventCode, cell);
        table.frame();
        table.settle();
    }
    // Plays the round's placements, each on the first empty cell, up to the round summary.
    void playTheRound() {
        match::Game& game = table.game();
        while (!table.isShown("ScoringSummary")) {
            if (game.currentPlayer == 2) guestPlaces();
            else hostPlaces(table.firstEmptyCell());
        }
    }

    TableDriver table;
    test::RecordingConnection& link;
};

// The host's device of an online game (player 1), with the guest's events in the test's hands. Its own
// dealer and deck come back; its deal waits for the guest's next-round event.
struct HostTable {
    HostTable() : link(test::joinOnlineRoom(net::multiplayer(table.app()), true)) {
        table.app().loadScreen(screens::gameScreen);
        frames();
    }
    net::Multiplayer& room() { return net::multiplayer(table.app()); }
    void fromGuest(std::uint8_t code, net::EventPayload content) { room().receiveEvent(code, std::move(content), 2); }
    void fromItself(std::uint8_t code, net::EventPayload content) { room().receiveEvent(code, std::move(content), 1); }
    void frames(int n = 3) {
        for (int i = 0; i < n; ++i) table.frame();
    }
    // The guest's part of the exchange; the deck it makes.
    std::vector<std::string> guestTakesPart(std::uint64_t seed = 5) { return test::guestTakesPart(table, link, seed); }

    TableDriver table;
    test::RecordingConnection& link;
};

bool logged(TableDriver& table, const std::string& reasonPart) {
    for (const auto& line : table.app().log().lines())
        if (line.starts_with("warning: Ignored game event") && line.find(reasonPart) != std::string::npos) return true;
    return false;
}

// [Checks] Events that do not fit are logged and ignored, and change nothing.
TEST(EventChecks, MalformedOrMisplacedEventsAreIgnored) {
    GuestTable guest;
    TableDriver& table = guest.table;
    auto& game = table.game();
    auto bad = guest.deckFor(1);
    bad[5] = bad[6];
    auto shortDeck = guest.deckFor(1);
    shortDeck.pop_back();
    auto lower = guest.deckFor(1);
    lower[0] = "sa";

    guest.fromHost(EventHandler::SendDeckEventCode, bad);
    guest.fromHost(EventHandler::SendDeckEventCode, shortDeck);
    guest.fromHost(EventHandler::SendDeckEventCode, lower);
    guest.fromHost(EventHandler::SendDeckEventCode, 12);
    guest.fromHost(EventHandler::SendDealerEventCode, 3);
    guest.fromHost(EventHandler::SendDealerEventCode, std::vector<std::string>{"1"});
    guest.room().receiveEvent(EventHandler::SendDealerEventCode, 1, 2);  // the guest is no host
    guest.room().receiveEvent(EventHandler::SendDeckEventCode, guest.deckFor(2), 9);  // no such member
    guest.fromHost(EventHandler::SendSwitchPlayerEventCode, 4);  // before any deal
    guest.fromHost(EventHandler::SendNextRoundEventCode, 5);
    guest.frames();
    EXPECT_EQ(game.dealer, 0);
    EXPECT_EQ(game.currentPlayer, 0);
    EXPECT_FALSE(game.dealInProgress());
    EXPECT_FALSE(game.opponentReady);
    EXPECT_TRUE(logged(table, "not 52 distinct card codes"));
    EXPECT_TRUE(logged(table, "not a dealer 1 or 2"));
    EXPECT_TRUE(logged(table, "only the host chooses the dealer"));
    EXPECT_TRUE(logged(table, "no member of this room"));
    EXPECT_TRUE(logged(table, "no round is being played"));
    EXPECT_TRUE(logged(table, "carries no payload"));
    EXPECT_FALSE(table.app().log().contains("Received deck event"));

    guest.hostDeals();
    ASSERT_EQ(game.currentPlayer, 2);
    guest.fromHost(EventHandler::SendSwitchPlayerEventCode, 3);  // the guest is to move, not the host
    guest.fromHost(EventHandler::SendDeckEventCode, guest.deckFor(3));  // a second deal mid-round
    guest.frames();
    EXPECT_TRUE(logged(table, "not the one to move"));
    EXPECT_TRUE(logged(table, "the round in play is not finished"));
    EXPECT_EQ(table.cardOn(3), nullptr);
    EXPECT_EQ(game.player1CardList.size(), 12u);

    guest.guestPlaces();
    ASSERT_EQ(game.currentPlayer, 1);
    guest.fromHost(EventHandler::SendSwitchPlayerEventCode, match::centreCell);  // occupied
    guest.fromHost(EventHandler::SendSwitchPlayerEventCode, 25);
    guest.frames();
    EXPECT_TRUE(logged(table, "the cell is not empty"));
    EXPECT_TRUE(logged(table, "not a cell number 0 to 24"));
    EXPECT_EQ(game.player1CardList.size(), 12u);
    EXPECT_EQ(game.currentPlayer, 1);

    guest.hostPlaces(table.firstEmptyCell());
    EXPECT_EQ(game.player1CardList.size(), 11u) << "a fitting event still goes through";
    EXPECT_EQ(game.currentPlayer, 2);
}

// [Confirm] One placement, one announcement: a second press, or one while the first is on its way.
TEST(EventChecks, APlacementIsAnnouncedOnce) {
    GuestTable guest;
    guest.hostDeals();
    guest.link.echoOwnEvents = false;  // the announcement is still travelling
    TableDriver& table = guest.table;
    auto& game = table.game();
    table.tapCell(0);
    engine::Node* card = table.cardOn(0);
    table.confirm();
    table.confirm();
    game.confirmBtn->getComponent<table::ConfirmBtn>()->OnButtonPress();
    EXPECT_EQ(guest.link.countOf(EventHandler::SendSwitchPlayerEventCode), 1u);

    table.undo();
    EXPECT_EQ(table.cardOn(0), card) << "an announced placement cannot be undone";
    table.dragCardTo(*card, table.screenPositionOf(*game.boardSpaces[1]));
    EXPECT_EQ(table.cardOn(0), card) << "nor dragged away from the announced cell";

    guest.room().receiveEvent(EventHandler::SendSwitchPlayerEventCode, 0, 2);  // the room hands it back
    guest.frames();
    EXPECT_EQ(game.currentPlayer, 1);
    EXPECT_FALSE(table.isShown("ConfirmBtn"));
    EXPECT_EQ(guest.link.countOf(EventHandler::SendSwitchPlayerEventCode), 1u);
}

// [Round end] The host places the last card and is quick: its next round's events reach the guest
// while that card is still travelling there.
TEST(EventChecks, NextRoundEventsBeforeTheRoundCompletesHere) {
    GuestTable guest;
    TableDriver& table = guest.table;
    guest.hostDeals(11);
    auto& game = table.game();
    for (int placement = 1; placement < 24; ++placement) {
        if (game.currentPlayer == 2) guest.guestPlaces();
        else guest.hostPlaces(table.firstEmptyCell());
    }
    ASSERT_EQ(game.currentPlayer, 1);
    const int lastCell = table.firstEmptyCell();
    const std::string lastCard = game.player1CardList.back()->name();

    guest.fromHost(EventHandler::SendSwitchPlayerEventCode, lastCell);
    guest.fromHost(EventHandler::SendNextRoundEventCode, std::monostate{});
    guest.fromHost(EventHandler::SendDealerEventCode, 2);
    const auto secondDeck = guest.hostTakesPart(12);
    guest.fromHost(EventHandler::SendDeckEventCode, secondDeck);
    table.frame();
    ASSERT_FALSE(table.isShown("ScoringSummary")) << "the last card is still on its way";
    table.settle();
    ASSERT_TRUE(table.isShown("ScoringSummary"));
    EXPECT_EQ(table.cardOn(lastCell)->name(), lastCard);

    // The crib belongs to this round's dealer, the host.
    std::vector<std::string> crib;
    for (const int cell : match::cribCells) crib.push_back(table.cardOn(cell)->name());
    int rows = 0;
    for (int r = 0; r < 5; ++r) {
        std::vector<std::string> hand;
        for (int i = 0; i < 5; ++i) hand.push_back(table.cardOn(5 * r + i)->name());
        rows += cards::Scoring::calculateHand(hand).getTotalScore();
    }
    EXPECT_EQ(table.text("Player1RoundScore"), std::to_string(rows + cards::Scoring::calculateHand(crib).getTotalScore()));
    // The next round's events keep what they set.
    EXPECT_EQ(game.dealer, 2);
    EXPECT_EQ(game.currentPlayer, 1);
    EXPECT_TRUE(table.isShown("Player2Dealer"));
    EXPECT_FALSE(table.isShown("Player1Dealer"));
    EXPECT_TRUE(game.opponentReady) << "the host's readiness counts for the coming round";

    table.tapControl("NextRoundBtn");
    EXPECT_FALSE(table.isShown("WaitingPanel"));
    table.waitForDeal();
    EXPECT_EQ(game.roundNumber, 2);
    EXPECT_EQ(game.player2CardList.back()->name(), secondDeck[28]);
    EXPECT_EQ(table.cardOn(match::centreCell)->name(), secondDeck[27]);
    EXPECT_LE(table.app().clock().realTime, 60.0);
}

// [Checks] A dealer event while a deal is laying out the cards, or in the middle of a round, would
// hand the turn to the wrong player on this device only.
TEST(EventChecks, ADealerEventDuringADealOrARoundIsIgnored) {
    GuestTable guest;
    TableDriver& table = guest.table;
    auto& game = table.game();
    guest.fromHost(EventHandler::SendNextRoundEventCode, std::monostate{});
    guest.fromHost(EventHandler::SendDealerEventCode, 1);
    guest.fromHost(EventHandler::SendDeckEventCode, guest.hostTakesPart(7));
    table.frame();
    ASSERT_TRUE(game.dealInProgress());
    guest.fromHost(EventHandler::SendDealerEventCode, 2);
    table.frame();
    EXPECT_TRUE(logged(table, "a deal is already under way"));
    table.waitForDeal();
    EXPECT_EQ(game.dealer, 1);
    EXPECT_EQ(game.currentPlayer, 2);

    guest.guestPlaces();
    ASSERT_EQ(game.currentPlayer, 1);
    for (const int dealer : {1, 2}) guest.fromHost(EventHandler::SendDealerEventCode, dealer);
    guest.frames();
    EXPECT_TRUE(logged(table, "the round in play is not finished"));
    EXPECT_EQ(game.dealer, 1);
    EXPECT_EQ(game.currentPlayer, 1);
    EXPECT_TRUE(table.isShown("Player1Dealer"));
    EXPECT_FALSE(table.isShown("Player2Dealer"));
    guest.hostPlaces(table.firstEmptyCell());
    EXPECT_EQ(game.currentPlayer, 2) << "the round goes on";
}

// [Checks] The host's placement arrives twice while its card is on its way: the card makes one move, to
// the first cell named, and the turn passes once.
TEST(EventChecks, ACardOnItsWayMovesOnce) {
    for (const bool sameCell : {true, false}) {
        GuestTable guest;
        TableDriver& table = guest.table;
        auto& game = table.game();
        guest.hostDeals();
        guest.guestPlaces();
        ASSERT_EQ(game.currentPlayer, 1);
        const int first = table.firstEmptyCell();
        const int second = sameCell ? first : first + 1;
        const std::string card = game.player1CardList.back()->name();
        guest.fromHost(EventHandler::SendSwitchPlayerEventCode, first);
        table.frame();
        ASSERT_TRUE(game.cardInMotion());
        guest.fromHost(EventHandler::SendSwitchPlayerEventCode, second);
        table.frame();
        table.settle();
        EXPECT_TRUE(logged(table, "still moving")) << sameCell;
        ASSERT_NE(table.cardOn(first), nullptr) << sameCell;
        EXPECT_EQ(table.cardOn(first)->name(), card);
        if (!sameCell) {
            EXPECT_EQ(table.cardOn(second), nullptr);
        }
        EXPECT_EQ(game.player1CardList.size(), 11u);
        EXPECT_EQ(game.currentPlayer, 2) << "the turn passed once";
        guest.guestPlaces();
        EXPECT_EQ(game.currentPlayer, 1);
    }
}

// [Checks] The next-round event goes to the other device only: the host's own, handed back, does not make
// the host deal before the guest has started the round.
TEST(EventChecks, ADevicesOwnNextRoundEventIsNotTheOpponentsReadiness) {
    HostTable host;
    TableDriver& table = host.table;
    auto& game = table.game();
    host.guestTakesPart();
    ASSERT_TRUE(game.dealInProgress()) << "the deal waits for the guest";
    host.fromItself(EventHandler::SendNextRoundEventCode, std::monostate{});
    for (int i = 0; i < 180; ++i) table.frame();
    EXPECT_TRUE(logged(table, "own next-round event"));
    EXPECT_FALSE(game.opponentReady);
    EXPECT_TRUE(game.dealInProgress());
    EXPECT_TRUE(table.isShown("WaitingPanel"));
    EXPECT_TRUE(game.player1CardList.empty());

    host.fromGuest(EventHandler::SendNextRoundEventCode, std::monostate{});
    table.waitForDeal();
    EXPECT_EQ(game.player1CardList.size(), 12u);
    EXPECT_FALSE(table.isShown("WaitingPanel"));
}

// [Checks] The restart request goes to the host, and the host's refusal answers a request: neither opens
// or closes a menu anywhere else.
TEST(EventChecks, RestartEventsOnlyWhereTheyBelong) {
    {
        GuestTable guest;
        TableDriver& table = guest.table;
        guest.hostDeals();
        guest.fromHost(EventHandler::SendRequestRestartGameEventCode, std::monostate{});
        guest.room().receiveEvent(EventHandler::SendRequestRestartGameEventCode, std::monostate{}, 2);  // its own
        guest.frames();
        EXPECT_TRUE(logged(table, "only the host is asked for a restart"));
        EXPECT_FALSE(table.isShown("ConfirmRestartDialog"));
        EXPECT_FALSE(table.isShown("InGameMenuPanel"));

        table.tapControl("MenuButton");
        guest.fromHost(EventHandler::SendRestartDeniedGameEventCode, std::monostate{});
        guest.frames();
        EXPECT_TRUE(logged(table, "no restart request of this device is waiting"));
        EXPECT_TRUE(table.isShown("InGameMenuPanel")) << "an unasked refusal leaves the menu open";
        EXPECT_TRUE(table.isShown("RestartButton"));

        table.tapControl("RestartButton");
        ASSERT_TRUE(table.isShown("WaitingForRestart"));
        guest.room().receiveEvent(EventHandler::SendRestartDeniedGameEventCode, std::monostate{}, 2);  // its own
        guest.frames();
        EXPECT_TRUE(logged(table, "only the host refuses a restart"));
        EXPECT_TRUE(table.isShown("WaitingForRestart"));
        guest.fromHost(EventHandler::SendRestartDeniedGameEventCode, std::monostate{});
        guest.frames();
        EXPECT_FALSE(table.isShown("InGameMenuPanel")) << "the host's answer closes the menu";
        guest.fromHost(EventHandler::SendRestartDeniedGameEventCode, std::monostate{});  // a second answer
        table.tapControl("MenuButton");
        guest.frames();
        EXPECT_TRUE(table.isShown("InGameMenuPanel"));
    }
    {
        HostTable host;
        TableDriver& table = host.table;
        host.fromGuest(EventHandler::SendNextRoundEventCode, std::monostate{});
        host.guestTakesPart();
        table.waitForDeal();
        host.fromItself(EventHandler::SendRequestRestartGameEventCode, std::monostate{});
        host.frames();
        EXPECT_TRUE(logged(table, "this device's own restart request"));
        EXPECT_FALSE(table.isShown("ConfirmRestartDialog"));
        table.tapControl("MenuButton");
        host.fromGuest(EventHandler::SendRestartDeniedGameEventCode, std::monostate{});
        host.frames();
        EXPECT_TRUE(logged(table, "only the host refuses a restart"));
        EXPECT_TRUE(table.isShown("InGameMenuPanel"));
        host.fromGuest(EventHandler::SendRequestRestartGameEventCode, std::monostate{});
        host.frames();
        EXPECT_TRUE(table.isShown("ConfirmRestartDialog")) << "the guest's request still reaches the host";
    }
}

// [Checks] The host's deck or dealer event of a round already played, handed over again between rounds,
// would deal this device another round than the host's: the dealer changes from round to round, and no
// deck comes twice.
TEST(EventChecks, ADeckOrDealerOfThePlayedRoundAgainIsIgnored) {
    GuestTable guest;
    TableDriver& table = guest.table;
    auto& game = table.game();
    const auto firstDeck = guest.hostDeals(7);
    guest.playTheRound();
    ASSERT_EQ(game.dealer, 1);

    guest.fromHost(EventHandler::SendDealerEventCode, 1);
    guest.fromHost(EventHandler::SendDeckEventCode, firstDeck);
    guest.frames();
    EXPECT_TRUE(logged(table, "the dealer does not change"));
    EXPECT_TRUE(logged(table, "the deck of the last deal"));
    EXPECT_FALSE(game.dealInProgress());

    // The host's next round, with the old dealer event handed over once more after the new one.
    guest.fromHost(EventHandler::SendNextRoundEventCode, std::monostate{});
    guest.fromHost(EventHandler::SendDealerEventCode, 2);
    guest.fromHost(EventHandler::SendDealerEventCode, 1);
    guest.fromHost(EventHandler::SendDealerEventCode, 2);  // a duplicate of the new one changes nothing
    const auto secondDeck = guest.hostTakesPart(8);
    guest.fromHost(EventHandler::SendDeckEventCode, secondDeck);
    guest.frames();
    table.tapControl("NextRoundBtn");
    table.waitForDeal();
    EXPECT_EQ(game.dealer, 2);
    EXPECT_EQ(game.currentPlayer, 1);
    EXPECT_EQ(game.player2CardList.back()->name(), secondDeck[28]);
    EXPECT_EQ(table.cardOn(match::centreCell)->name(), secondDeck[27]);
}

}  // namespace
