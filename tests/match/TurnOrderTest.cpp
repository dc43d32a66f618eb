#include <gtest/gtest.h>

#include "TableDriver.h"
#include "cards/Selectable.h"
#include "table/ConfirmBtn.h"
#include "table/DragAndDrop.h"

namespace {

using test::TableDriver;

// Plays to the human's turn of a match against the computer.
TableDriver humanToMove(std::uint64_t seed) {
    test::TableOptions options;
    options.numPlayers = 1;
    options.seed = seed;
    TableDriver table(options);
    table.startLocalMatchAgainstStandIn();
    table.settle();
    return table;
}

// [Re-entrancy] A local confirm is handled inside the confirm call: the turn passes, the computer picks
// its cell and its card is on its way before the call returns.
TEST(TurnOrder, ConfirmAgainstTheComputerReentersTheMatchBeforeItReturns) {
    TableDriver table = humanToMove(3);
    match::Game& game = table.game();
    ASSERT_EQ(game.currentPlayer, 1);
    const int choicesBefore = table.standInChoices();
    table.tapCell(table.firstEmptyCell());
    table.app().log().clearLines();

    game.confirmBtn->getComponent<table::ConfirmBtn>()->OnButtonPress();
    EXPECT_EQ(game.currentPlayer, 2);
    EXPECT_EQ(table.standInChoices(), choicesBefore + 1);
    EXPECT_TRUE(game.cardInMotion());
    const std::vector<std::string> expected{"Sending switch player event", "Received event in Game!", "sender: 1",
                                            "Received switch player event"};
    ASSERT_GE(table.app().log().lines().size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(table.app().log().lines().begin(), table.app().log().lines().begin() + 4), expected);

    engine::Node* computerCard = game.player2CardList.back();
    const int target = table.firstEmptyCell();
    table.settle();
    EXPECT_EQ(table.cardOn(target), computerCard) << "the card travelled to the chosen cell";
    EXPECT_EQ(game.currentPlayer, 1) << "the turn returns with no further input";
    engine::Node* next = game.player1CardList.back();
    EXPECT_TRUE(next->getComponent<cards::Selectable>()->faceUp);
    EXPECT_TRUE(next->getComponent<table::DragAndDrop>()->isActiveAndEnabled());
    EXPECT_FALSE(table.isShown("ConfirmBtn"));
}

// [Turns] When the human deals, the computer places the round's first card right after the deal.
TEST(TurnOrder, TheComputerOpensTheRoundWhenTheHumanDeals) {
    for (std::uint64_t seed = 1; seed < 20; ++seed) {
        test::TableOptions options;
        options.numPlayers = 1;
        options.seed = seed;
        TableDriver table(options);
        table.startLocalMatchAgainstStandIn();
        if (table.game().dealer != 1) continue;
        EXPECT_EQ(table.standInChoices(), 1);
        table.settle();
        EXPECT_EQ(table.game().player2CardList.size(), 11u);
        EXPECT_EQ(table.game().currentPlayer, 1);
        return;
    }
    FAIL() << "no seed made the human deal";
}

// [Turns] Taps do nothing while the computer's card is on its way.
TEST(TurnOrder, TapsAreIgnoredOnTheComputersTurn) {
    TableDriver table = humanToMove(3);
    table.tapCell(table.firstEmptyCell());
    table.confirm();
    ASSERT_EQ(table.game().currentPlayer, 2);
    const std::size_t humanCards = table.game().player1CardList.size();
    table.tapCell(24);
    EXPECT_EQ(table.cardOn(24), nullptr);
    EXPECT_EQ(table.game().player1CardList.size(), humanCards);
}

}  // namespace
