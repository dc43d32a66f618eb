/*
 * Plays whole rounds from several seeds and scores the finished board again with cards::Scoring,
 * then compares the result with the score labels on the table.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TableDriver.h"
#include "cards/Scoring.h"
#include "engine/TextLabel.h"
#include "match/BoardSpace.h"
#include "menus/PreferenceKeys.h"
#include "net/Multiplayer.h"

namespace {

using test::TableDriver;
namespace keys = menus::prefs;

// Needs a card in every listed cell, since the name is read without a null check; call it once the
// board is full.
int pointsOf(TableDriver& table, std::initializer_list<int> cells) {
    std::vector<std::string> hand;
    for (const int cell : cells) hand.push_back(table.cardOn(cell)->name());
    return cards::Scoring::calculateHand(hand).getTotalScore();
}

// [Scoring] Rows for player 1, columns for player 2, the crib for the dealer only.
TEST(RoundEnd, RowsColumnsAndTheCribScoreForTheirPlayers) {
    for (std::uint64_t seed : {1u, 2u, 3u, 4u}) {
        test::TableOptions options;
        options.seed = seed;
        TableDriver table(options);
        table.startLocalMatch();
        table.playRoundToTheEnd();
        match::Game& game = table.game();
        int rows = 0;
        int columns = 0;
        for (int i = 0; i < 5; ++i) {
            // For i = 1 the row is cells 5 to 9 and the column is cells 1, 6, 11, 16 and 21.
            rows += pointsOf(table, {5 * i, 5 * i + 1, 5 * i + 2, 5 * i + 3, 5 * i + 4});
            columns += pointsOf(table, {i, i + 5, i + 10, i + 15, i + 20});
        }
        // The crib is the diagonal from the end of the first row to the start of the last, through
        // the starter in cell 12.
        const int crib = pointsOf(table, {4, 8, 12, 16, 20});
        const int expected1 = rows + (game.dealer == 1 ? crib : 0);
        const int expected2 = columns + (game.dealer == 2 ? crib : 0);
        EXPECT_EQ(table.text("Player1RoundScore"), std::to_string(expected1));
        EXPECT_EQ(table.text("Player2RoundScore"), std::to_string(expected2));
        // This is the first round, so the totals equal the round scores.
        EXPECT_EQ(table.text("Player1TotalScore"), std::to_string(expected1));
        EXPECT_EQ(table.text("Player1Score"), std::to_string(expected1));
        EXPECT_EQ(table.text("Player2Score"), std::to_string(expected2));
        // The hand labels show each hand's points.
        EXPECT_EQ(table.app().findNode("Crib")->child(0).getComponent<engine::TextLabel>()->text, std::to_string(crib));
    }
}

}  // namespace
