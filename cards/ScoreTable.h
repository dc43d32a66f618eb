#pragma once
// ScoreTable: the record of every multiset of up to five card values, flush aside, so that scoring a hand is a
// few table reads instead of the counting algorithm.
//
// Fifteens, pairs and runs depend only on which values (0 = A .. 12 = K) a hand holds and how often, never on
// order or suits. Multisets of each size k are numbered densely from 0 (the colexicographic rank of the sorted
// values v0 <= .. <= v(k-1) taken as the rising combination v(i) + i), and the tables below join multisets:
// two values make a pair, two pairs a quadruple, a quadruple and a value the record of five. Five values cost
// three dependent reads from tables of 64 KB together, with no sorting and no branches.
//
// The table is counted by buildScoreTable() from Scoring's own counting (count15s, countRuns), but at build
// time: a generator program runs it and writes the whole table out as one constant (ScoreTableData.cpp in
// the build tree), so a program that scores a single hand does not first count 6188 multisets. The tests
// compare that constant with a fresh count.
//
// For the opponent's potentials, which score one line's fixed cards with many completions, it also keeps
// the points of every multiset (totalOfFive, totalOfFewer, flush aside) and the step from a triple and a
// value to its quadruple, so that what the fixed cards share is looked up once (see
// Scoring::bestCompletedTotal).

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cards/CardCode.h"

namespace cards {

// An aggregate, so that the generated constant is initialised at compile time; its members' order is the
// order the generator writes them in.
struct ScoreTable {
    // Number of multisets of each size of the 13 values: C(12 + k, k).
    static constexpr std::size_t PAIRS = 91;
    static constexpr std::size_t TRIPLES = 455;
    static constexpr std::size_t QUADRUPLES = 1820;
    static constexpr std::size_t FIVES = 6188;
    // Where the records of the hands of each size 0..4 start in recordOfFewer.
    static constexpr std::array<std::size_t, 6> FEWER_START{0, 1, 1 + VALUE_COUNT, 1 + VALUE_COUNT + PAIRS,
                                                            1 + VALUE_COUNT + PAIRS + TRIPLES,
                                                            1 + VALUE_COUNT + PAIRS + TRIPLES + QUADRUPLES};

    // In cardOfCharacters, for pairs of characters that do not start a card code: such hands take the plain
    // path. Real cards are below 0x40 (suit << 4 | value).
    static constexpr std::uint8_t NO_CARD = 0xff;

    // One record in 16 bits: each field at its shift, in its width. The build fails if a count does not fit.
    struct Field {
        unsigned shift;
        unsigned width;
    };
    static constexpr Field PAIRS_FIELD{0, 2};
    static constexpr Field TRIPLETS_FIELD{2, 1};
    static constexpr Field QUADRUPLETS_FIELD{3, 1};
    static constexpr Field FIFTEENS_FIELD{4, 5};
    static constexpr Field RUNS_OF_THREE_FIELD{9, 4};
    static constexpr Field RUNS_OF_FOUR_FIELD{13, 2};
    static constexpr Field RUNS_OF_FIVE_FIELD{15, 1};

    static constexpr int read(unsigned record, Field field) {
        return static_cast<int>((record >> field.shift) & ((1u << field.width) - 1));
    }

    std::array<std::uint8_t, VALUE_COUNT * VALUE_COUNT> pairOf{};        // [v0 * 13 + v1] -> pair
    std::array<std::uint16_t, PAIRS * VALUE_COUNT> tripleOf{};           // [pair * 13 + v] -> triple
    std::array<std::uint16_t, PAIRS * PAIRS> quadrupleOf{};              // [pair * 91 + pair] -> quadruple
    std::array<std::uint16_t, QUADRUPLES * VALUE_COUNT> recordOfFive{};  // [quadruple * 13 + v] -> record
    std::array<std::uint16_t, FEWER_START[5]> recordOfFewer{};           // [FEWER_START[k] + multiset] -> record

    // [the first two characters of a code, as one unaligned 16-bit word] -> suit << 4 | value, or NO_CARD.
    // One read gives both the suit and the value, and only the 52 entries that real codes use are ever warm.
    std::array<std::uint8_t, 1 << 16> cardOfCharacters{};
    std::array<std::uint8_t, CARD_COUNT> cardOfIndex{};  // [card index] -> suit << 4 | value

    // Points, flush aside, kept per multiset for the potentials.
    std::array<std::uint16_t, TRIPLES * VALUE_COUNT> quadrupleOfTriple{};  // [triple * 13 + v] -> quadruple
    std::array<std::uint8_t, QUADRUPLES * VALUE_COUNT> totalOfFive{};      // [quadruple * 13 + v] -> points
    std::array<std::uint8_t, FEWER_START[5]> totalOfFewer{};               // [FEWER_START[k] + multiset] -> points

    // Every multiset of 0 to 5 values under one number, its id: FEWER_START[k] + its number among those of
    // size k, the fives from FEWER_START[5] on. A line that gains cards one at a time then steps from id to
    // id with one read, whatever its size, which is how the expert's rollouts keep their lines.
    static constexpr std::size_t MULTISET_IDS = FEWER_START[5] + FIVES;
    std::array<std::uint16_t, FEWER_START[5] * VALUE_COUNT> idWithValue{};  // [id * 13 + v] -> id (sizes 0..4)
    std::array<std::uint8_t, MULTISET_IDS> pointsOfId{};                    // [id] -> points, flush aside
    // [id] -> the mean points, flush aside and in tenths, of the five-card hands that the rest of a deck
    // (52 cards less these) completes it to, every completion equally likely: what a line of these values
    // is worth before it is full (sizes 0..4).
    std::array<std::uint16_t, FEWER_START[5]> meanTenthsOfId{};
    // [id] -> the most points, flush aside, of those completions (sizes 0..4).
    std::array<std::uint8_t, FEWER_START[5]> bestOfId{};

    // The entry of `code` in cardOfCharacters; `code` must not be empty (a one-character code meets its NUL).
    std::uint8_t cardOfCode(const char* code) const {
        std::uint16_t characters = 0;
        std::memcpy(&characters, code, sizeof characters);
        return cardOfCharacters[characters];
    }

    // Five values of 0..12, in any order.
    constexpr unsigned recordOfFiveValues(unsigned v0, unsigned v1, unsigned v2, unsigned v3, unsigned v4) const {
        const unsigned quadruple = quadrupleOf[pairOf[v0 * VALUE_COUNT + v1] * PAIRS + pairOf[v2 * VALUE_COUNT + v3]];
        return recordOfFive[quadruple * VALUE_COUNT + v4];
    }

    // The first `size` (0..4) of `values`, each 0..12, in any order.
    constexpr unsigned recordOfFewerValues(const std::array<unsigned, 5>& values, std::size_t size) const {
        unsigned multiset = size > 0 ? values[0] : 0;
        if (size > 1) multiset = pairOf[values[0] * VALUE_COUNT + values[1]];
        if (size == 3) multiset = tripleOf[multiset * VALUE_COUNT + values[2]];
        if (size == 4) multiset = quadrupleOf[multiset * PAIRS + pairOf[values[2] * VALUE_COUNT + values[3]]];
        return recordOfFewer[FEWER_START[size] + multiset];
    }

    // The multiset of size+1 values made of multiset `multiset` of `size` (0..3) values and value v.
    constexpr unsigned multisetWith(std::size_t size, unsigned multiset, unsigned v) const {
        switch (size) {
            case 0: return v;
            case 1: return pairOf[multiset * VALUE_COUNT + v];
            case 2: return tripleOf[multiset * VALUE_COUNT + v];
            default: return quadrupleOfTriple[multiset * VALUE_COUNT + v];
        }
    }
};

// Counts every table afresh from Scoring's counting: what the generator writes out, and what the tests
// compare the generated constant with.
ScoreTable buildScoreTable();

// The generated constant (ScoreTableData.cpp in the build tree).
extern const ScoreTable SCORE_TABLE;

inline const ScoreTable& scoreTable() { return SCORE_TABLE; }

}  // namespace cards
