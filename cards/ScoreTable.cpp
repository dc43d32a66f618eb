#include "cards/ScoreTable.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "cards/CardCode.h"
#include "cards/ReferenceScoring.h"

namespace cards {
namespace {

// Calls `visit` with every non-decreasing sequence of `size` values of 0..12.
template <typename Visit>
void forEachMultiset(std::size_t size, Visit&& visit) {
    std::array<int, ScoreTable::MAX_CARDS> values{};
    const auto fill = [&](const auto& self, std::size_t position, int lowest) -> void {
        if (position == size) {
            visit(values);
            return;
        }
        for (int value = lowest; value < VALUE_COUNT; ++value) {
            values[position] = value;
            self(self, position + 1, value);
        }
    };
    fill(fill, 0, 0);
}

}  // namespace

ScoreTable::ScoreTable() {
    std::vector<bool> filled(ENTRY_COUNT, false);
    for (std::size_t size = 0; size <= MAX_CARDS; ++size) {
        forEachMultiset(size, [&](const std::array<int, MAX_CARDS>& values) {
            std::vector<std::string> hand;
            for (std::size_t i = 0; i < size; ++i) hand.emplace_back(cardCodeOf(cardIndexOf(0, values[i])));
            std::size_t index = BASE[size];
            for (std::size_t i = 0; i < size; ++i) index += RANK_TERM[i][static_cast<std::size_t>(values[i])];
            if (index >= BASE[size + 1] || filled[index]) throw std::logic_error("score table keys collide");
            filled[index] = true;
            entries[index] = pack(ReferenceScoring::calculateHand(hand));
        });
    }
}

ScoreTable::Entry ScoreTable::pack(const Scoring::HandScore& score) {
    const auto field = [](int count, int bits, int shift) {
        if (count < 0 || count >= (1 << bits)) throw std::logic_error("score table field overflows");
        return static_cast<unsigned>(count) << shift;
    };
    return static_cast<Entry>(field(score.pairs, 2, 0) | field(score.triplets, 1, 2) |
                              field(score.quadruplets, 1, 3) | field(score.fifteens, 5, 4) |
                              field(score.runsOfThree, 4, 9) | field(score.runsOfFour, 2, 13) |
                              field(score.runsOfFive, 1, 15));
}

}  // namespace cards
