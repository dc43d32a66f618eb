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
    engine::Node* card = game.stackOf(first).back();
    table.tapCell(0);
    EXPECT_EQ(table.cardOn(0), card);
    EXPECT_TRUE(table.isShown("ConfirmBtn"));
    EXPECT_TRUE(table.isShown("UndoBtn"));
    table.confirm();
    EXPECT_FALSE(table.isShown("ConfirmBtn"));
    EXPECT_EQ(game.currentPlayer, first == 1 ? 2 : 1);
    EXPECT_EQ(game.potentialRemainingCards.size(), 50u);
}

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
