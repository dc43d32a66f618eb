// How the computer values cells and picks one, on small fixture boards written row by row.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <variant>
#include <vector>

#include "cards/CardCode.h"
#include "cards/Deck.h"
#include "engine/Random.h"
#include "opponent/BoardText.h"
#include "opponent/MoveSelection.h"

namespace {

using opponent::Choice;
using opponent::MoveSelection;
using Cells = std::vector<std::int32_t>;

constexpr int easy = 0;
constexpr int normal = 1;
constexpr int hard = 2;

// A board as the command line takes it, with blanks and line breaks for the reader; the cards still to come
// are the 52 codes less those on the board.
class Fixture {
public:
    explicit Fixture(std::string text) {
        std::erase_if(text, [](unsigned char c) { return std::isspace(c) != 0; });
        board = std::get<opponent::BoardFromText>(opponent::parseBoardText(text));
        table = opponent::tableOf(board.cells, board.remaining);
    }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    MoveSelection selection() { return MoveSelection(table, hands, potentials); }
    Choice choose(const std::string& card, int player, int dealer, int difficulty, std::uint64_t seed = 1) {
        engine::Random random(seed);
        return selection().chooseSpace(card, player, dealer, difficulty, random);
    }
    int value(const std::string& card, int cell, int player, int dealer, int difficulty = hard) {
        engine::Random random(1);
        return selection().valueForSpace(card, cell, player, dealer, difficulty, random);
    }

    opponent::BoardFromText board;
    opponent::Table table;
    opponent::HandDict hands;
    opponent::PotentialDict potentials;
};

// Column 0 holds four cards that the S5 adds 4 to (5 + K, 5 + J); row 1 holds one card, which it adds 2 to
// (5 + 10). Column 2 holds two cards.
constexpr const char* COMPLETING = R"(
    SK, -,   D3, -, -,
    -,  H10, -,  -, -,
    DJ, -,   C2, -, -,
    C9, -,   -,  -, -,
    H8, -,   -,  -, -)";

Cells emptyCells(const Fixture& fixture) {
    Cells cells;
    for (std::size_t cell = 0; cell < fixture.board.cells.size(); ++cell)
        if (fixture.board.cells[cell].empty()) cells.push_back(static_cast<int>(cell));
    return cells;
}

TEST(MoveSelection, AFourCardLineCountsItsAddedValueAndALineOfOneCardTwelve) {
    Fixture fixture(COMPLETING);
    // 20 x (4 - 2) + no crib + E(column) 4 - E(row) 12.
    EXPECT_EQ(fixture.value("S5", 5, 2, 1), 32);
    // For player 1 its own line is row 1, of one card (12), and column 0 the other line, complete at 4.
    EXPECT_EQ(fixture.value("S5", 5, 1, 2), 20 * (2 - 4) + 12 - 4);
}

TEST(MoveSelection, TheCribCountsForTheDealerAndAgainstTheOtherPlayer) {
    // The S5 turns the crib's pair of fives into three (10 points more); the crib holds four cards, so its
    // estimate is that added value too.
    Fixture fixture(R"(
        -, -, -, -, H5,
        -, -, -, D5, -,
        -, -, C10, -, -,
        -, SJ, -, -, -,
        -, -, -, -, -)");
    EXPECT_EQ(fixture.value("S5", 20, 2, 2), 20 * 10 + 10 + 12 - 12);
    EXPECT_EQ(fixture.value("S5", 20, 2, 1), -(20 * 10 + 10) + 12 - 12);
    EXPECT_EQ(fixture.value("S5", 20, 1, 2), -(20 * 10 + 10) + 12 - 12);
    EXPECT_EQ(fixture.choose("S5", 2, 2, hard).cell, 20);
    EXPECT_NE(fixture.choose("S5", 2, 1, hard).cell, 20);
}

TEST(MoveSelection, EasyPlaysWhereTheCardAddsMoreThanTwoToItsOwnLine) {
    // Only cells of column 0 make three fives there (4 points more).
    Fixture some(R"(
        H5, -, -, -, -,
        D5, -, -, -, -,
        -, -, C10, -, -,
        -, -, -, -, -,
        -, -, -, -, -)");
    EXPECT_EQ(some.choose("S5", 2, 1, easy).candidates, (Cells{10, 15, 20}));

    // Nowhere more than 2 (5 + 10 in column 2 is just 2): every empty cell, the first one twice.
    Fixture none(R"(
        -, -, -, -, -,
        -, -, -, -, -,
        -, -, C10, -, -,
        -, -, -, -, -,
        -, -, -, -, -)");
    Cells expected = emptyCells(none);
    expected.insert(expected.begin(), 0);
    EXPECT_EQ(none.choose("S5", 2, 1, easy).candidates, expected);
}

TEST(MoveSelection, WhenEveryCellValuesBelowZeroTheFirstEmptyCellIsPlayed) {
    // The S5 adds 6 to row 1 (5 + K, Q, J) wherever it goes, nothing to column 1 and 2 to column 2: cell 7
    // values higher than cell 6, yet both are below the best value's start of 0.
    Fixture fixture(R"(
        SA, S8, D8,  S2, S3,
        HK, -,  -,   DQ, CJ,
        S4, S9, C8,  S6, S7,
        SJ, H8, D9,  SQ, SK,
        HA, H9, C10, H2, H3)");
    for (const int difficulty : {normal, hard}) {
        const Choice choice = fixture.choose("S5", 2, 1, difficulty);
        ASSERT_EQ(choice.values.size(), 2u);
        EXPECT_LT(choice.values[0].second, choice.values[1].second);
        EXPECT_LT(choice.values[1].second, 0);
        EXPECT_EQ(choice.candidates, (Cells{6}));
        EXPECT_EQ(choice.cell, 6);
    }
    // Hard: 20 x (0 - 6) - E(row 1) 17, where the best completion is a second five (J Q K run, pair,
    // six fifteens); column 2 is complete at 2.
    EXPECT_EQ(fixture.choose("S5", 2, 1, hard).values, (std::vector<std::pair<int, int>>{{6, -137}, {7, -95}}));
}

TEST(MoveSelection, ADifficultyOutsideZeroToThreeValuesEveryCellAtZero) {
    Fixture fixture(COMPLETING);
    for (const int difficulty : {4, -1}) {
        const Choice choice = fixture.choose("S5", 2, 1, difficulty);
        Cells expected = emptyCells(fixture);
        expected.insert(expected.begin(), expected.front());
        EXPECT_EQ(choice.candidates, expected);
        for (const auto& [cell, value] : choice.values) EXPECT_EQ(value, 0) << "cell " << cell;
        EXPECT_FALSE(fixture.hands.empty()) << "the lines are looked up whatever the difficulty";
    }
}

TEST(MoveSelection, NormalDrawsAMultiplierPerCellInCellOrderThenPicks) {
    Fixture fixture(COMPLETING);
    engine::Random random(5);
    engine::Random replay = random;
    const Choice choice = fixture.selection().chooseSpace("S5", 2, 1, normal, random);

    Fixture fresh(COMPLETING);
    MoveSelection lines = fresh.selection();
    for (const auto& [cell, value] : choice.values) {
        const int added = MoveSelection::addedValueForHand(lines.handForSpaceAndPlayer(cell, 2), "S5") -
                          MoveSelection::addedValueForHand(lines.handForSpaceAndPlayer(cell, 1), "S5");
        const int crib = cell % 4 == 0 && cell > 0 && cell < 24 ? -MoveSelection::addedValueForHand(lines.cribHand(), "S5") : 0;
        EXPECT_EQ(value, replay.nextIntInclusive(7, 10) * (added + crib)) << "cell " << cell;
    }
    const auto pick = replay.nextIntBelow(0, static_cast<std::int64_t>(choice.candidates.size()));
    EXPECT_EQ(choice.cell, choice.candidates[static_cast<std::size_t>(pick)]);
}

TEST(MoveSelection, ThePotentialIsTheBestCompletionByTheCardsStillToCome) {
    // A line of two jacks, the C5 to place: with two more fives the hand makes 22, with one five and an ace
    // only 12. The card to place is no completion of its own line.
    std::vector<std::string> cells(25);
    cells[0] = "SJ";
    cells[5] = "DJ";
    const std::vector<std::string> hand{"SJ", "DJ"};
    const auto potential = [&](std::vector<std::string> remaining) {
        const opponent::Table table = opponent::tableOf(cells, remaining);
        opponent::HandDict hands;
        opponent::PotentialDict potentials;
        return MoveSelection(table, hands, potentials).potentialValueForHand(hand, "C5", 10, 2);
    };
    EXPECT_EQ(potential({"H5", "D5", "HA"}), 22);
    EXPECT_EQ(potential({"C5", "H5", "HA"}), 12);
    EXPECT_EQ(potential({"HA"}), 0) << "no pair to complete the line with";
    EXPECT_EQ(potential({}), 0);
}

TEST(MoveSelection, TheFastPotentialAgreesWithThePlainWalkOverTexts) {
    // A text that is no card code sends the potential down the plain walk over GetKCombs; it scores nothing
    // itself, so both walks must find the same best completion.
    engine::Random random(11);
    for (int trial = 0; trial < 24; ++trial) {
        std::vector<std::string> deck = cards::Deck::GenerateDeck();
        cards::Deck::Shuffle(deck, random);
        const std::size_t handSize = trial % 2 == 0 ? 2 : 3;
        const std::vector<std::string> hand(deck.begin(), deck.begin() + static_cast<std::ptrdiff_t>(handSize));
        const std::string card = deck[handSize];
        // The card to place stays among the cards to come, as in a game; a few others have been seen.
        std::vector<std::string> remaining(deck.begin() + static_cast<std::ptrdiff_t>(handSize), deck.end() - 6);
        std::vector<std::string> withText = remaining;
        withText.insert(withText.begin() + 3, "X");

        const std::vector<std::string> cells(25);
        const auto potential = [&](const std::vector<std::string>& toCome) {
            const opponent::Table table = opponent::tableOf(cells, toCome);
            opponent::HandDict hands;
            opponent::PotentialDict potentials;
            return MoveSelection(table, hands, potentials).potentialValueForHand(hand, card, 0, 2);
        };
        EXPECT_EQ(potential(remaining), potential(withText)) << "trial " << trial;
    }
}

TEST(MoveSelection, EmptyCellsOfALineShareItsCachedHandAndPotentialWithinAChoice) {
    Fixture fixture(COMPLETING);
    MoveSelection selection = fixture.selection();
    const std::vector<std::string>& at7 = selection.handForSpaceAndPlayer(7, 2);
    EXPECT_EQ(&at7, &selection.handForSpaceAndPlayer(22, 2));
    EXPECT_EQ(at7, (std::vector<std::string>{"D3", "C2"}));

    // Column 2 holds two cards, so its estimate is its potential, cached under "22": a changed entry is what
    // the next cell of the column sees.
    engine::Random random(1);
    selection.valueForSpace("S5", 7, 2, 1, hard, random);
    ASSERT_TRUE(fixture.potentials.contains("22"));
    const int potential = fixture.potentials.at("22");
    const int fresh = Fixture(COMPLETING).value("S5", 17, 2, 1);
    fixture.potentials["22"] += 1000;
    EXPECT_EQ(selection.valueForSpace("S5", 17, 2, 1, hard, random), fresh + 1000);

    // A new choice starts from empty caches.
    fixture.hands["99"] = {"SA"};
    fixture.choose("S5", 2, 1, hard);
    EXPECT_FALSE(fixture.hands.contains("99"));
    EXPECT_EQ(fixture.potentials.at("22"), potential);

    // The next placement lands in column 2: the next choice reads the column afresh.
    Fixture next(R"(
        SK, -,   D3, -, -,
        -,  H10, S5, -, -,
        DJ, -,   C2, -, -,
        C9, -,   -,  -, -,
        H8, -,   -,  -, -)");
    opponent::MoveSelection(next.table, fixture.hands, fixture.potentials).chooseSpace("HA", 2, 1, hard, random);
    EXPECT_EQ(fixture.hands.at("22"), (std::vector<std::string>{"D3", "S5", "C2"}));
}

}  // namespace
