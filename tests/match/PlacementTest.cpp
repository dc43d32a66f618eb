/*
 * Plays local matches through TableDriver's taps, drags and buttons, then checks the Game's state
 * and the controls on show. A placement has two stages: a tap or a drop moves the top card of the
 * current player's stack into a cell, and Confirm passes the turn. Until then the card can be
 * undone or dragged to another cell; afterwards it is locked. Each test builds its own table, so
 * no state carries over between them.
 */
#include <gtest/gtest.h>

#include "TableDriver.h"
#include "match/BoardSpace.h"

namespace {

using test::TableDriver;

TEST(Placement, TapThenConfirmPassesTheTurn) {
    TableDriver table;
    table.startLocalMatch();
    match::Game& game = table.game();
    const int first = game.currentPlayer;
    // Taken before the tap, because a placed card leaves the stack and back() would then be the
    // card beneath it.
    engine::Node* card = game.stackOf(first).back();
    table.tapCell(0);
    EXPECT_EQ(table.cardOn(0), card);
    EXPECT_TRUE(table.isShown("ConfirmBtn"));
    EXPECT_TRUE(table.isShown("UndoBtn"));
    table.confirm();
    EXPECT_FALSE(table.isShown("ConfirmBtn"));
    EXPECT_EQ(game.currentPlayer, first == 1 ? 2 : 1);
    // With the starter on the centre and one card confirmed, 50 of a 52-card pack remain.
    EXPECT_EQ(game.potentialRemainingCards.size(), 50u);
}

// The 5 by 5 board has 25 cells and the starter fills the centre, so 12 cards from each player
// complete it.
TEST(Placement, TwentyFourPlacementsCompleteTheRound) {
    TableDriver table;
    table.startLocalMatch();
    table.playRoundToTheEnd();
    EXPECT_TRUE(table.isShown("ScoringSummary"));
    EXPECT_TRUE(table.isShown("NextRoundBtn"));
    EXPECT_TRUE(table.isShown("HandSummaryButtons"));
    EXPECT_TRUE(table.app().log().contains("Round Complete!"));
}

}  // namespace

namespace {

// [Undo] The card goes back on top of its stack, at the depth of the cards below it.
TEST(Placement, UndoPutsTheCardBackOnTopOfItsStack) {
    TableDriver table;
    table.startLocalMatch();
    match::Game& game = table.game();
    const int player = game.currentPlayer;
    engine::Node* holder = player == 1 ? game.player1Deck : game.player2Deck;
    engine::Node* card = game.stackOf(player).back();
    // A copy, not a reference, so the later comparison is with the pool as it stood before the
    // tap.
    const auto remaining = game.potentialRemainingCards;

    table.tapCell(3);
    // One of the 12 cards has moved from the holder to the cell. Without this check, a tap that
    // did nothing would let the undo checks pass.
    ASSERT_EQ(holder->childCount(), 11u);
    table.undo();
    EXPECT_EQ(game.stackOf(player).back(), card);
    EXPECT_EQ(game.stackOf(player).size(), 12u);
    EXPECT_EQ(card->parent(), holder);
    // Each card lies 0.03 further along negative z than the one below it, so the top card of 12,
    // at index 11, sits at -0.33.
    EXPECT_FLOAT_EQ(card->localPosition().z, -0.03f * 11);
    EXPECT_EQ(table.cardOn(3), nullptr);
    EXPECT_FALSE(table.isShown("ConfirmBtn"));
    EXPECT_FALSE(table.isShown("UndoBtn"));
    EXPECT_EQ(game.potentialRemainingCards, remaining) << "an undone card was never announced";
    EXPECT_EQ(game.currentPlayer, player);
    EXPECT_TRUE(table.app().log().contains("Undo btn clicked"));

    table.tapCell(7);
    EXPECT_EQ(table.cardOn(7), card) << "after an undo the card is placed again by a tap";
    EXPECT_FLOAT_EQ(card->localPosition().z, -0.03f * 11) << "a tap keeps the card's stacking depth";
}

// [Drag] Dropping on an empty cell, on the occupied centre, off the board, and moving a placed card.
TEST(Placement, DraggedCardsLandOnEmptyCellsOnlyAndGoBackOtherwise) {
    TableDriver table;
    table.startLocalMatch();
    match::Game& game = table.game();
    const int player = game.currentPlayer;
    engine::Node* holder = player == 1 ? game.player1Deck : game.player2Deck;
    engine::Node* card = game.stackOf(player).back();
    const engine::Vec3 home = card->localPosition();

    table.dragCurrentCardTo(match::centreCell);
    EXPECT_EQ(card->parent(), holder) << "the centre cell holds the starter";
    EXPECT_EQ(card->localPosition(), home);
    EXPECT_EQ(game.stackOf(player).back(), card);
    EXPECT_FALSE(table.isShown("ConfirmBtn"));

    table.dragCurrentCardTo(6);
    EXPECT_EQ(table.cardOn(6), card);
    // A drop sets the card's depth from its cell, 0.1 in front of it, whereas a tap leaves the
    // stacking depth unchanged.
    EXPECT_FLOAT_EQ(card->localPosition().z, game.boardSpaces[6]->localPosition().z - 0.1f);
    EXPECT_EQ(game.lastPlayedCard, card);
    EXPECT_TRUE(table.isShown("ConfirmBtn"));
    EXPECT_EQ(game.stackOf(player).size(), 11u);

    // The card is no longer on the stack, so it is dragged by its own node and not as the current
    // card.
    table.dragCardTo(*card, table.screenPositionOf(*game.boardSpaces[18]));
    EXPECT_EQ(table.cardOn(6), nullptr);
    EXPECT_EQ(table.cardOn(18), card);
    EXPECT_EQ(game.lastPlayedCard, card);

    table.dragCardTo(*card, {60, 1880});  // off the board
    EXPECT_EQ(table.cardOn(18), card) << "released off the board it returns to its cell";

    table.confirm();
    EXPECT_EQ(game.currentPlayer, player == 1 ? 2 : 1);
    // Cell 0 is still empty, so only the lock can send the card back.
    table.dragCardTo(*card, table.screenPositionOf(*game.boardSpaces[0]));
    EXPECT_EQ(table.cardOn(18), card) << "a confirmed card is locked";
}

TEST(Placement, TapsOnOccupiedCellsAndUnderTheMenuChangeNothing) {
    TableDriver table;
    table.startLocalMatch();
    match::Game& game = table.game();
    const std::size_t before = game.stackOf(game.currentPlayer).size();

    engine::Node* starter = table.cardOn(match::centreCell);
    table.tapCell(match::centreCell);
    EXPECT_EQ(table.cardOn(match::centreCell), starter);
    EXPECT_EQ(game.stackOf(game.currentPlayer).size(), before);
    table.tapControl("MenuButton");
    EXPECT_TRUE(table.isShown("InGameMenuPanel"));
    // Cell 0 is empty and accepts the same tap after Resume, so it is the open menu that blocks it
    // here.
    table.tapCell(0);
    EXPECT_EQ(table.cardOn(0), nullptr) << "taps are ignored while the menu is open";
    table.tapControl("ResumeButton");
    EXPECT_EQ(game.stackOf(game.currentPlayer).size(), before);
    table.tapCell(0);
    EXPECT_NE(table.cardOn(0), nullptr);
}

}  // namespace
