#pragma once
// ScoreTable: the record of every multiset of up to five card values, flush aside, so that scoring a hand is a
// sort of at most five small numbers and one lookup.
//
// Fifteens, pairs and runs depend only on which values a hand holds and how often, never on order or suits.
// A sorted multiset of k values v0 <= .. <= v(k-1) (0 = A .. 12 = K) becomes the strictly rising
// combination v(i) + i, whose colexicographic rank numbers the multisets of size k densely from 0; the
// sizes 0 to 5 follow one another in one array of 8568 two-byte entries, small enough to stay in the first
// level cache. The table is built once, on first use, from ReferenceScoring, and never changes afterwards.

#include <array>
#include <cstddef>
#include <cstdint>

#include "cards/Scoring.h"

namespace cards {

class ScoreTable {
public:
    static constexpr int MAX_CARDS = 5;

    static const ScoreTable& instance() {
        static const ScoreTable table;
        return table;
    }

    // Five values of 0..12 in any order. Kept to scalars all the way, so that nothing goes through memory
    // between the card lookups and the record.
    Scoring::HandScore scoreOfFive(int v0, int v1, int v2, int v3, int v4, bool flush) const {
        sortFive(v0, v1, v2, v3, v4);
        const std::size_t rank = RANK_TERM[0][v0] + RANK_TERM[1][v1] + RANK_TERM[2][v2] + RANK_TERM[3][v3] +
                                 RANK_TERM[4][v4];
        return unpack(entries[BASE[MAX_CARDS] + rank], flush);
    }

    // The first `size` (0..4) entries of `values`, in any order. Such hands never hold a flush.
    Scoring::HandScore scoreOfFewer(std::array<int, MAX_CARDS> values, std::size_t size) const {
        for (std::size_t i = 1; i < size; ++i) {
            for (std::size_t j = i; j > 0 && values[j - 1] > values[j]; --j) std::swap(values[j - 1], values[j]);
        }
        std::size_t rank = 0;
        for (std::size_t i = 0; i < size; ++i) rank += RANK_TERM[i][static_cast<std::size_t>(values[i])];
        return unpack(entries[BASE[size] + rank], false);
    }

private:
    // Number of multisets of each size of 13 values: C(12 + k, k).
    static constexpr std::array<std::size_t, MAX_CARDS + 2> BASE{0, 1, 14, 105, 560, 2380, 8568};
    static constexpr std::size_t ENTRY_COUNT = BASE[MAX_CARDS + 1];

    // RANK_TERM[i][v] = C(v + i, i + 1): the colex term of value v at sorted position i.
    static constexpr std::array<std::array<std::uint16_t, 13>, MAX_CARDS> RANK_TERM = [] {
        std::array<std::array<std::uint16_t, 13>, MAX_CARDS> terms{};
        for (int i = 0; i < MAX_CARDS; ++i) {
            for (int v = 0; v < 13; ++v) {
                std::uint32_t binomial = 1;  // C(v + i, i + 1), exact at every step
                for (int j = 0; j <= i; ++j) binomial = binomial * static_cast<std::uint32_t>(v + i - j) / (j + 1);
                terms[i][v] = static_cast<std::uint16_t>(binomial);
            }
        }
        return terms;
    }();

    // Packed record: pairs bits 0-1, triplets 2, quadruplets 3, fifteens 4-8, runsOfThree 9-12,
    // runsOfFour 13-14, runsOfFive 15. The build checks that every count fits.
    using Entry = std::uint16_t;

    ScoreTable();

    static void exchange(int& a, int& b) {
        const int low = a < b ? a : b;
        b = a < b ? b : a;
        a = low;
    }

    // An optimal network of nine exchanges; straight-line code without branches.
    static void sortFive(int& v0, int& v1, int& v2, int& v3, int& v4) {
        exchange(v0, v3);
        exchange(v1, v4);
        exchange(v0, v2);
        exchange(v1, v3);
        exchange(v0, v1);
        exchange(v2, v4);
        exchange(v1, v2);
        exchange(v3, v4);
        exchange(v2, v3);
    }

    // The whole record in one expression, so that it is written once, straight into the caller's result.
    static Scoring::HandScore unpack(unsigned entry, bool flush) {
        return {.pairs = static_cast<int>(entry & 0x3),
                .triplets = static_cast<int>((entry >> 2) & 0x1),
                .quadruplets = static_cast<int>((entry >> 3) & 0x1),
                .flush = flush,
                .fifteens = static_cast<int>((entry >> 4) & 0x1f),
                .runsOfThree = static_cast<int>((entry >> 9) & 0xf),
                .runsOfFour = static_cast<int>((entry >> 13) & 0x3),
                .runsOfFive = static_cast<int>(entry >> 15)};
    }

    static Entry pack(const Scoring::HandScore& score);

    std::array<Entry, ENTRY_COUNT> entries{};
};

}  // namespace cards
