/*
 * Checks the hand scoring against fixed tables. Rows of hands go through one helper, which
 * compares the counts and the point total with the table and also asks the reference
 * implementation and, for real card codes, the index form. Further tests look below whole hands:
 * at the values of single characters, at fifteens and runs over plain number lists, and at the
 * table of position sets. The tests share no state, so they can run in any order.
 */
#include "cards/Scoring.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cards/CardCode.h"
#include "cards/ReferenceScoring.h"
#include "tests/cards/HandScorePrinter.h"

namespace cards {
namespace {

using HandScore = Scoring::HandScore;

struct HandCase {
    std::vector<std::string> hand;
    HandScore record;
    int total;
};

std::string describe(const std::vector<std::string>& hand) {
    std::string text = "hand:";
    for (const std::string& code : hand) text += " '" + code + "'";
    return text;
}

// Every way of scoring a hand must give the same record; the index form only exists for real card codes.
void expectScores(const HandCase& c) {
    SCOPED_TRACE(describe(c.hand));
    const HandScore score = Scoring::calculateHand(c.hand);
    EXPECT_EQ(score, c.record);
    EXPECT_EQ(score.getTotalScore(), c.total);
    EXPECT_EQ(ReferenceScoring::calculateHand(c.hand), c.record);

    std::vector<CardIndex> indices;
    for (const std::string& code : c.hand) {
        const auto index = parseCardCode(code);
        // One text that is no card code ends the whole check here, so such a hand is held only to
        // the comparisons above. Repeated real codes, such as S5 five times, go on as repeated
        // indices.
        if (!index) return;
        indices.push_back(*index);
    }
    EXPECT_EQ(Scoring::calculateHandFromIndices(indices), c.record);
}

TEST(Scoring, WorkedExamples) {
    // Counts and total are stated apart, so the weights are checked too. In the first row each of
    // four fives makes fifteen with the jack and any three fives make 4 more: 8 times 2, plus 12
    // for the quadruplet, is 28. Equal cards count once, as their largest group, so that row has
    // no pairs or triplets.
    const HandCase cases[] = {
        {{"H5", "C5", "D5", "SJ", "S5"}, {.quadruplets = 1, .fifteens = 8}, 28},
        {{"S3", "C4", "D5", "H6", "S7"}, {.fifteens = 2, .runsOfFive = 1}, 9},
        {{"S10", "CJ", "DQ", "HK", "S5"}, {.fifteens = 4, .runsOfFour = 1}, 12},
        {{"S3", "C3", "D4", "H4", "S5"}, {.pairs = 2, .fifteens = 2, .runsOfThree = 4}, 20},
        {{"S3", "C4", "D4", "H4", "S5"}, {.triplets = 1, .fifteens = 1, .runsOfThree = 3}, 17},
        {{"S3", "C4", "D5", "H6", "S6"}, {.pairs = 1, .fifteens = 3, .runsOfFour = 2}, 16},
        {{"SK", "CK", "DQ", "HJ", "S2"}, {.pairs = 1, .runsOfThree = 2}, 8},
        {{"DA", "D2", "D3", "D4", "D6"}, {.flush = true, .fifteens = 1, .runsOfFour = 1}, 11},
        {{"H2", "H4", "H6", "H8", "HQ"}, {.flush = true}, 5},
        {{"H2", "H4", "H6", "H8"}, {}, 0},
        {{"SA", "C2", "D3"}, {.runsOfThree = 1}, 3},
        {{"S7", "C8"}, {.fifteens = 1}, 2},
    };
    for (const HandCase& c : cases) expectScores(c);
}

TEST(Scoring, EdgeCases) {
    const HandCase cases[] = {
        {{}, {}, 0},
        {{"H7"}, {}, 0},
        {{"S10", "H10"}, {.pairs = 1}, 2},
        {{"S4", "C4", "D4"}, {.triplets = 1}, 6},
        {{"S9", "C9", "D9", "H9"}, {.quadruplets = 1}, 12},
        // Aces are low only.
        {{"SK", "CA", "D2"}, {}, 0},
        // Jack, queen and king are all worth 10 towards fifteens, yet are different values for pairs and runs.
        {{"SJ", "CQ", "DK"}, {.runsOfThree = 1}, 3},
    };
    for (const HandCase& c : cases) expectScores(c);
}

// Scoring reads characters 0 and 1 and nothing else, and validates nothing: these hands are no real hands,
// but the results are fixed all the same.
TEST(Scoring, TextsThatAreNoCardCodes) {
    // Pairs compare the character itself, runs its value: SX and CX pair up although X is worth 0,
    // while SX and CY do not, although both are worth 0.
    const HandCase cases[] = {
        {{"S1x", "H10"}, {.pairs = 1}, 2},
        {{"SX", "CX"}, {.pairs = 1}, 2},
        {{"SX", "CY"}, {}, 0},
        // An unknown value character is worth 0, and 0 runs into an ace.
        {{"SX", "SA", "S2"}, {.runsOfThree = 1}, 3},
        {{"S", "SA", "S2"}, {.runsOfThree = 1}, 3},
        {{"x5", "x6", "x7", "x8", "x9"}, {.flush = true, .fifteens = 2, .runsOfFive = 1}, 14},
        {{"S5", "C6", "D7", "H8", "X9"}, {.fifteens = 2, .runsOfFive = 1}, 9},
        // Five equal characters form no pair, triplet or quadruplet.
        {{"S5", "S5", "S5", "S5", "S5"}, {.flush = true, .fifteens = 10}, 25},
    };
    for (const HandCase& c : cases) expectScores(c);
}

TEST(Scoring, ValueCharacters) {
    struct Case {
        char character;
        int fifteenValue;
        int runValue;
    };
    const Case known[] = {{'A', 1, 1},  {'2', 2, 2},   {'3', 3, 3},   {'4', 4, 4},   {'5', 5, 5},
                          {'6', 6, 6},  {'7', 7, 7},   {'8', 8, 8},   {'9', 9, 9},   {'1', 10, 10},
                          {'J', 10, 11}, {'Q', 10, 12}, {'K', 10, 13}};
    std::set<char> knownCharacters;
    for (const Case& c : known) {
        EXPECT_EQ(Scoring::charToFifteenValue(c.character), c.fifteenValue) << c.character;
        EXPECT_EQ(Scoring::charToRunValue(c.character), c.runValue) << c.character;
        knownCharacters.insert(c.character);
    }
    // The range covers every value of an 8-bit char, signed or not, since the cast wraps. It
    // includes the zero character, which std::string gives at index 1 of a one-letter text.
    for (int code = -128; code < 128; ++code) {
        const char c = static_cast<char>(code);
        if (knownCharacters.count(c) != 0) continue;
        EXPECT_EQ(Scoring::charToFifteenValue(c), 0) << code;
        EXPECT_EQ(Scoring::charToRunValue(c), 0) << code;
    }
}

TEST(Scoring, Count15sReadsAtMostFivePositions) {
    struct Case {
        std::vector<int> values;
        int fifteens;
    };
    // Three fives and two tens give 3 times 2 sets of a five with a ten, plus the three fives
    // together: 7.
    const Case cases[] = {
        {{}, 0},
        {{15}, 0},  // a single card is no set
        {{5, 10}, 1},
        {{5, 5, 5, 10, 10}, 7},
        {{5, 5, 5, 5, 5}, 10},
        {{5, 10, 10, 10, 10, 10}, 4},  // the sixth ten is never read
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Scoring::count15s(c.values), c.fifteens) << ::testing::PrintToString(c.values);
    }
}

TEST(Scoring, CountRunsFindsOnlyTheLongestLength) {
    struct Case {
        std::vector<int> sortedValues;
        std::pair<int, int> runs;
    };
    // The pair is the number of runs, then their length; the input is in ascending order.
    // Duplicates multiply: 3 3 4 4 5 holds 2 times 2 times 1 = 4 runs of three.
    const Case cases[] = {
        {{}, {0, 0}},
        {{1, 2}, {0, 0}},
        {{1, 2, 3}, {1, 3}},
        {{1, 2, 13}, {0, 0}},
        {{3, 4, 4, 5}, {2, 3}},
        {{3, 3, 4, 4, 5}, {4, 3}},
        {{1, 2, 3, 4, 6}, {1, 4}},
        {{3, 4, 5, 6, 6}, {2, 4}},
        {{1, 2, 3, 4, 5}, {1, 5}},
        {{1, 2, 4, 5, 7}, {0, 0}},
        {{1, 2, 3, 4, 5, 6}, {1, 5}},  // only positions 0..4 are read
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Scoring::countRuns(c.sortedValues), c.runs) << ::testing::PrintToString(c.sortedValues);
    }
}

TEST(Scoring, SetMatrixHoldsEverySetOfPositionsOnce) {
    for (int size = 0; size <= 5; ++size) {
        const Scoring::IndexSets& entry = Scoring::_setMatrix[static_cast<std::size_t>(size)];
        EXPECT_EQ(entry.size, size);
        std::set<unsigned> masks;
        for (int set = 0; set < entry.count; ++set) {
            unsigned mask = 0;
            int previous = -1;
            for (const int position : entry[set]) {
                EXPECT_GT(position, previous) << "size " << size << " set " << set;
                EXPECT_LT(position, 5);
                previous = position;
                // Each set becomes one bit pattern: positions 0, 2 and 4 give 1 + 4 + 16 = 21.
                mask |= 1u << position;
            }
            masks.insert(mask);
        }
        const int expected[] = {0, 5, 10, 10, 5, 1};  // entry 0 is empty by definition
        EXPECT_EQ(entry.count, expected[size]);
        // The std::set drops repeats, so equal sizes mean that no set of positions is listed
        // twice.
        EXPECT_EQ(masks.size(), static_cast<std::size_t>(entry.count)) << "size " << size;
    }
}

}  // namespace
}  // namespace cards
