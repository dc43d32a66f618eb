#pragma once
// ScoreTable: the record of every multiset of up to five card values, flush aside, so that scoring a hand is a
// few table reads instead of the counting algorithm.
//
// Fifteens, pairs and runs depend only on which values (0 = A .. 12 = K) a hand holds and how often, never on
// order or suits. Multisets of each size k are numbered densely from 0 (the colexicographic rank of the sorted
// values v0 <= .. <= v(k-1) taken as the rising combination v(i) + i), and the tables below step from a
// multiset of k values and one more value to the multiset of k + 1. Five values cost four dependent reads,
// with no sorting and no branches; the last table holds the records themselves.
//
// SCORE_TABLE is computed at compile time from Scoring's own counting (count15s, countRuns), so it exists
// before any code runs and nothing ever writes to it.

#include <array>
#include <cstddef>
#include <cstdint>

#include "cards/CardCode.h"

namespace cards {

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

    // For characters that are no value character: such hands take the plain path.
    static constexpr std::int8_t NO_VALUE = -1;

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
    std::array<std::uint16_t, TRIPLES * VALUE_COUNT> quadrupleOf{};      // [triple * 13 + v] -> quadruple
    std::array<std::uint16_t, QUADRUPLES * VALUE_COUNT> recordOfFive{};  // [quadruple * 13 + v] -> record
    std::array<std::uint16_t, FEWER_START[5]> recordOfFewer{};           // [FEWER_START[k] + multiset] -> record

    std::array<std::int8_t, 256> valueOfCharacter{};                // code character 1 -> value, or NO_VALUE
    std::array<std::uint8_t, CARD_COUNT> suitAndValueOfIndex{};     // card index -> suit << 4 | value

    // Five values of 0..12, in any order.
    constexpr unsigned recordOfFiveValues(unsigned v0, unsigned v1, unsigned v2, unsigned v3, unsigned v4) const {
        unsigned multiset = pairOf[v0 * VALUE_COUNT + v1];
        multiset = tripleOf[multiset * VALUE_COUNT + v2];
        multiset = quadrupleOf[multiset * VALUE_COUNT + v3];
        return recordOfFive[multiset * VALUE_COUNT + v4];
    }

    // The first `size` (0..4) of `values`, each 0..12, in any order.
    constexpr unsigned recordOfFewerValues(const std::array<unsigned, 5>& values, std::size_t size) const {
        unsigned multiset = size > 0 ? values[0] : 0;
        if (size > 1) multiset = pairOf[multiset * VALUE_COUNT + values[1]];
        if (size > 2) multiset = tripleOf[multiset * VALUE_COUNT + values[2]];
        if (size > 3) multiset = quadrupleOf[multiset * VALUE_COUNT + values[3]];
        return recordOfFewer[FEWER_START[size] + multiset];
    }
};

extern const ScoreTable SCORE_TABLE;

}  // namespace cards
