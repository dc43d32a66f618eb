// Whole matches between two computer players, headless through the real match.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>

#include "matches/MatchSimulation.h"

namespace {

// Tallies choices through the callback while the match runs, then checks the result against those
// counts and the round scores. A failed ASSERT inside the callback leaves only the callback, so
// the match still plays on.
TEST(Simulation, AMatchRunsTo121AndItsRoundsAddUpToTheTotals) {
    matches::MatchSettings settings;
    settings.player1Difficulty = 2;
    settings.player2Difficulty = 0;
    settings.seed = 4;
    int choices[3] = {0, 0, 0};
    settings.onChoice = [&](const matches::RecordedChoice& choice) {
        ASSERT_EQ(choice.cells.size(), 25u);
        ASSERT_TRUE(choice.playerNum == 1 || choice.playerNum == 2);
        // The player number is the index itself, so slot 0 stays unused; the assertion above keeps
        // the index in range.
        ++choices[choice.playerNum];
        // Every earlier placement is confirmed: the cards still to come are the 52 less the board.
        const auto onBoard = std::count_if(choice.cells.begin(), choice.cells.end(), [](const std::string& c) { return !c.empty(); });
        EXPECT_EQ(choice.potentialRemainingCards.size() + static_cast<std::size_t>(onBoard), 52u);
    };
    const matches::MatchResult match = matches::simulateMatch(settings);

    ASSERT_GE(match.rounds(), 1);
    EXPECT_EQ(match.player1Total, std::accumulate(match.player1RoundScores.begin(), match.player1RoundScores.end(), 0));
    EXPECT_EQ(match.player2Total, std::accumulate(match.player2RoundScores.begin(), match.player2RoundScores.end(), 0));
    // The last round may carry a total past 121, so the higher one is only bounded from below.
    EXPECT_GE(std::max(match.player1Total, match.player2Total), 121);
    // Twelve choices each make 24 placements on 25 cells, so one cell is filled without a choice.
    // Three rounds would give 36 per player.
    EXPECT_EQ(choices[1], 12 * match.rounds());
    EXPECT_EQ(choices[2], 12 * match.rounds());
}

TEST(Simulation, TheSameSeedGivesTheSameFigures) {
    const auto run = [](std::uint64_t seed) { return matches::simulateMatches(4, 1, 2, seed); };
    // Both runs get identical arguments, so state leaking from the first into the second could
    // show up as a difference.
    const matches::SimulationSummary first = run(8);
    const matches::SimulationSummary again = run(8);
    EXPECT_EQ(first.games, 4);
    EXPECT_EQ(first.player1Wins + first.player2Wins + first.ties, 4);
    EXPECT_EQ(again.player1Wins, first.player1Wins);
    EXPECT_EQ(again.player2Wins, first.player2Wins);
    EXPECT_EQ(again.ties, first.ties);
    EXPECT_DOUBLE_EQ(again.player1MeanRoundScore, first.player1MeanRoundScore);
    EXPECT_DOUBLE_EQ(again.player2MeanRoundScore, first.player2MeanRoundScore);
    EXPECT_DOUBLE_EQ(again.meanRounds, first.meanRounds);
}

}  // namespace
