/*
 * Deals local matches through TableDriver and checks both the match's own lists and what the table
 * displays. The first test sets a recorder beside the game and looks up the expected cards in the
 * deck the match received, so no card order is written down here. The recorder has to exist before
 * the match starts, or it would miss the deck and dealer events. The second test follows only the
 * dealer, over sixteen seeds and then into a second round.
 */
#include <gtest/gtest.h>

#include "DeckRecorder.h"
#include "TableDriver.h"
#include "cards/Selectable.h"
#include "match/BoardSpace.h"
#include "table/DragAndDrop.h"

namespace {

using test::TableDriver;

bool faceUp(const engine::Node* card) { return card->getComponent<cards::Selectable>()->faceUp; }
bool draggable(const engine::Node* card) { return card->getComponent<table::DragAndDrop>()->isActiveAndEnabled(); }

// [Deal] What both players see after the first deal of a local match.
TEST(Deal, LaysTwelveCardsEachAndTheStarterFromTheReceivedDeck) {
    TableDriver table;
    test::DeckRecorder events(table.app());
    table.startLocalMatch();
    match::Game& game = table.game();
    ASSERT_EQ(events.decks.size(), 1u);
    const std::vector<std::string>& deck = events.decks[0];

    ASSERT_EQ(game.player1CardList.size(), 12u);
    ASSERT_EQ(game.player2CardList.size(), 12u);
    // Cards leave the deck from its end, player 1 first: pair k, counted from 0, takes deck[51 -
    // 2k] and deck[50 - 2k]. Pair 11 is therefore 29 and 28, on top at the back of the lists, and
    // 27 is left for the starter.
    EXPECT_EQ(game.player1CardList.back()->name(), deck[29]) << "player 1's top card";
    EXPECT_EQ(game.player1CardList[game.player1CardList.size() - 2]->name(), deck[31]);
    EXPECT_EQ(game.player2CardList.back()->name(), deck[28]) << "player 2's top card";
    EXPECT_EQ(game.player1CardList.front()->name(), deck[51]);
    EXPECT_EQ(game.player2CardList.front()->name(), deck[50]);
    engine::Node* starter = table.cardOn(match::centreCell);
    ASSERT_NE(starter, nullptr);
    EXPECT_EQ(starter->name(), deck[27]);
    EXPECT_TRUE(faceUp(starter));
    EXPECT_EQ(table.faceShown(*starter), "card:" + deck[27]);
    // Only the starter is taken out here, 52 - 1 = 51, while roundDeck also loses the 24 dealt
    // cards: 52 - 24 - 1 = 27.
    EXPECT_EQ(game.potentialRemainingCards.size(), 51u);
    EXPECT_EQ(std::count(game.potentialRemainingCards.begin(), game.potentialRemainingCards.end(), deck[27]), 0);
    EXPECT_EQ(game.roundDeck.size(), 27u);

    // The depths of the k-th pair, and the starter in front of its cell.
    EXPECT_FLOAT_EQ(game.player1CardList[0]->localPosition().z, -0.03f);
    // Each pair lies 0.03 further forward than the one before, so pair 11 is at -0.03 * 12 =
    // -0.36.
    EXPECT_FLOAT_EQ(game.player2CardList[11]->localPosition().z, -0.36f);
    EXPECT_FLOAT_EQ(starter->localPosition().z, game.boardSpaces[12]->localPosition().z - 0.03f);

    // The non-dealer moves first; only the current card shows its face and may be dragged.
    ASSERT_EQ(events.dealers.size(), 1u);
    const int dealer = events.dealers[0];
    EXPECT_EQ(game.dealer, dealer);
    EXPECT_EQ(game.currentPlayer, dealer == 1 ? 2 : 1);
    EXPECT_EQ(table.isShown("Player1Dealer"), dealer == 1);
    EXPECT_EQ(table.isShown("Player2Dealer"), dealer == 2);
    engine::Node* current = game.stackOf(game.currentPlayer).back();
    engine::Node* waiting = game.stackOf(dealer).back();
    EXPECT_TRUE(faceUp(current));
    EXPECT_TRUE(draggable(current));
    EXPECT_EQ(table.faceShown(*current), "card:" + current->name());
    EXPECT_FALSE(faceUp(waiting));
    EXPECT_FALSE(draggable(waiting));
    EXPECT_EQ(table.faceShown(*waiting), "card:back");

    EXPECT_FALSE(table.isShown("WaitingPanel")) << "a local deal never waits";
    EXPECT_FALSE(game.opponentReady);
    EXPECT_EQ(table.text("Player1Name"), "Ada");
    EXPECT_EQ(table.text("Player2Name"), "Bea");
}

// [Deal] The first dealer is drawn at random; later rounds alternate.
TEST(Deal, FirstDealerIsEitherPlayerAndThenAlternates) {
    std::set<int> firstDealers;
    for (std::uint64_t seed = 1; seed <= 16; ++seed) {
        test::TableOptions options;
        options.seed = seed;
        TableDriver table(options);
        table.startLocalMatch();
        firstDealers.insert(table.game().dealer);
    }
    // Equality also rejects a third value, such as the 0 of a match without a dealer.
    EXPECT_EQ(firstDealers, (std::set<int>{1, 2}));

    TableDriver table;
    table.startLocalMatch();
    const int first = table.game().dealer;
    table.playRoundToTheEnd();
    table.tapControl("NextRoundBtn");
    table.waitForDeal();
    EXPECT_EQ(table.game().dealer, first == 1 ? 2 : 1);
    // The old dealer is now the non-dealer and opens round 2: with first = 1, the dealer becomes 2
    // and player 1 moves.
    EXPECT_EQ(table.game().currentPlayer, first);
    EXPECT_EQ(table.game().roundNumber, 2);
}

}  // namespace
