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
// scoreTable() builds the table from Scoring's own counting (count15s, countRuns) on first use, in about a
// millisecond, and nothing writes to it afterwards. Fetch it once per hand: each call checks that it is built.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cards/CardCode.h"

namespace cards {

struct ScoreTable {
    // Counts every multiset afresh; scoreTable() is the one to use.
    ScoreTable();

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
};

inline const ScoreTable& scoreTable() {
    static const ScoreTable table;
    return table;
}

}  // namespace cards
