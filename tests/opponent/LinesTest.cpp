// The lines a cell belongs to, their keys, and the combinations that imagine a line's completion.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opponent/ComputerPlayer.h"
#include "opponent/Lines.h"

namespace {

using opponent::ComputerPlayer;

// Copies the line into a vector so that it can be compared with a plain list. A line that matches
// no cell comes out as an empty vector.
std::vector<int> cellsOf(int space, int player) {
    const opponent::LineCells line = opponent::lineCellsOf(space, player);
    return {line.begin(), line.end()};
}

template <class T>
std::vector<std::vector<T>> walk(const opponent::KCombinations<T>& combinations) {
    // Each combination is copied as the loop reaches it, so the result keeps both the sequence and
    // any repeats for the tests to compare.
    std::vector<std::vector<T>> all;
    for (const std::vector<T>& combination : combinations) all.push_back(combination);
    return all;
}

TEST(Lines, IndexKeyAndCellsOfARowOrColumn) {
    struct Case {
        int space;
        int player;
        int index;
        std::string key;
        std::vector<int> cells;
    };
    // Player 1's lines are rows and player 2's are columns on a board five wide: cell 7 lies in
    // row 7 / 5 = 1 and column 7 % 5 = 2. The key is the player number followed by the index, so
    // column 2 of player 2 is "22" and index -1 gives "2-1".
    const std::vector<Case> cases{
        {7, 1, 1, "11", {5, 6, 7, 8, 9}},
        {7, 2, 2, "22", {2, 7, 12, 17, 22}},
        {24, 1, 4, "14", {20, 21, 22, 23, 24}},
        {20, 2, 0, "20", {0, 5, 10, 15, 20}},
        {0, 1, 0, "10", {0, 1, 2, 3, 4}},
        // Off the board: player 1 falls into row 4; a negative number keeps its sign and matches no column.
        {25, 1, 4, "14", {20, 21, 22, 23, 24}},
        {-3, 1, 4, "14", {20, 21, 22, 23, 24}},
        {-1, 2, -1, "2-1", {}},
        {-1, -1, -1, "-1-1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("cell " + std::to_string(c.space) + ", player " + std::to_string(c.player));
        EXPECT_EQ(opponent::lineIndexOf(c.space, c.player), c.index);
        EXPECT_EQ(opponent::lineKeyOf(c.space, c.player), c.key);
        EXPECT_EQ(cellsOf(c.space, c.player), c.cells);
    }
}

TEST(Lines, TheCribKeyDiffersFromEveryLineKey) {
    const std::string crib = opponent::lineKeyOf(opponent::cribSpaceNumber, opponent::cribPlayerNumber);
    EXPECT_EQ(crib, "-1-1");
    // Covers all 25 cells for both players, so a change to the key format that made a row or
    // column collide with "-1-1" would show here.
    for (int player = 1; player <= 2; ++player)
        for (int space = 0; space < 25; ++space) EXPECT_NE(opponent::lineKeyOf(space, player), crib);
}

TEST(KCombinations, FollowTheRecursiveOrder) {
    using Strings = std::vector<std::vector<std::string>>;
    // Grouped by the shorter combination, then by where the added element stands in the list.
    EXPECT_EQ(walk(ComputerPlayer::GetKCombs<std::string>({"b", "a", "c"}, 2)), (Strings{{"b", "c"}, {"a", "b"}, {"a", "c"}}));
    EXPECT_EQ(walk(ComputerPlayer::GetKCombs<std::string>({"SA", "H10", "D2", "C3"}, 1)),
              (Strings{{"SA"}, {"H10"}, {"D2"}, {"C3"}}));
    // An element joins only a combination whose last element is smaller. The pairs come as {1,4},
    // {1,3}, {1,2}, {3,4}, {2,4}, {2,3}; {1,3} then takes 4, and {1,2} takes 4 before 3 because 4
    // stands earlier in the list.
    EXPECT_EQ(walk(ComputerPlayer::GetKCombs<int>({4, 1, 3, 2}, 3)),
              (std::vector<std::vector<int>>{{1, 3, 4}, {1, 2, 4}, {1, 2, 3}, {2, 3, 4}}));
}

TEST(KCombinations, EverySetOnceAndEqualElementsNeverTogether) {
    const auto pairs = walk(ComputerPlayer::GetKCombs<std::string>({"SA", "H10", "D2", "C3"}, 2));
    ASSERT_EQ(pairs.size(), 6u);
    for (const auto& pair : pairs) EXPECT_LT(pair[0], pair[1]);

    // The comparison is strict, so the two "b" never pair with each other, but "a" pairs with each
    // of them and the same pair appears twice.
    EXPECT_EQ(walk(ComputerPlayer::GetKCombs<std::string>({"b", "a", "b"}, 2)),
              (std::vector<std::vector<std::string>>{{"a", "b"}, {"a", "b"}}));
    EXPECT_TRUE(walk(ComputerPlayer::GetKCombs<std::string>({"a", "a"}, 2)).empty());
    EXPECT_TRUE(walk(ComputerPlayer::GetKCombs<std::string>({"a", "b"}, 3)).empty());
    EXPECT_TRUE(walk(ComputerPlayer::GetKCombs<std::string>({}, 1)).empty());
    // Choosing 4 of 10 distinct numbers gives 10 * 9 * 8 * 7 / 24 = 210 combinations.
    EXPECT_EQ(walk(ComputerPlayer::GetKCombs<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 4)).size(), 210u);
}

}  // namespace
