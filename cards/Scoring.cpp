#include "cards/Scoring.h"

#include <cassert>
#include <cstddef>

#include "cards/ReferenceScoring.h"
#include "cards/ScoreTable.h"

namespace cards {
namespace {

constexpr int NO_VALUE = -1;

// Value character -> value 0 (A) .. 12 (K), or NO_VALUE for characters that only the plain path handles.
constexpr std::array<std::int8_t, 256> VALUE_OF_CHARACTER = [] {
    std::array<std::int8_t, 256> values{};
    for (int c = 0; c < 256; ++c) {
        values[c] = static_cast<std::int8_t>(Scoring::charToRunValue(static_cast<char>(c)) - 1);
    }
    return values;
}();

// Card index -> suit in the high nibble, value in the low one: one load instead of two divisions.
constexpr std::array<std::uint8_t, CARD_COUNT> SUIT_AND_VALUE_OF_INDEX = [] {
    std::array<std::uint8_t, CARD_COUNT> entries{};
    for (int index = 0; index < CARD_COUNT; ++index) {
        entries[index] = static_cast<std::uint8_t>(suitOf(static_cast<CardIndex>(index)) << 4 |
                                                   valueOf(static_cast<CardIndex>(index)));
    }
    return entries;
}();

}  // namespace

int Scoring::count15s(std::span<const int> hand) {
    int fifteens = 0;
    for (int size = 2; size <= 5 && static_cast<std::size_t>(size) <= hand.size(); ++size) {
        const IndexSets& sets = _setMatrix[static_cast<std::size_t>(size)];
        for (int set = 0; set < sets.count; ++set) {
            int sum = 0;
            // A position past the end adds 100, so a set that reaches beyond the hand never makes 15.
            for (const int position : sets[set]) {
                sum += static_cast<std::size_t>(position) < hand.size() ? hand[static_cast<std::size_t>(position)] : 100;
            }
            if (sum == 15) ++fifteens;
        }
    }
    return fifteens;
}

std::pair<int, int> Scoring::countRuns(std::span<const int> hand) {
    for (const int length : {5, 4, 3}) {
        if (static_cast<std::size_t>(length) > hand.size()) continue;
        const IndexSets& sets = _setMatrix[static_cast<std::size_t>(length)];
        int runs = 0;
        for (int set = 0; set < sets.count; ++set) {
            const std::span<const int> positions = sets[set];
            bool isRun = true;
            for (std::size_t step = 1; step < positions.size() && isRun; ++step) {
                const auto previous = static_cast<std::size_t>(positions[step - 1]);
                const auto next = static_cast<std::size_t>(positions[step]);
                isRun = next < hand.size() && hand[next] == hand[previous] + 1;
            }
            if (isRun) ++runs;
        }
        if (runs > 0) return {runs, length};
    }
    return {0, 0};
}

namespace {

// Hands of other sizes than five, and texts that are no card codes, leave the hot path through these, so that
// the five-card path keeps its registers to itself.
[[gnu::noinline]] Scoring::HandScore scoreFewerThanFiveValues(std::span<const std::string> hand,
                                                              const ScoreTable& table) {
    std::array<int, ScoreTable::MAX_CARDS> values{};
    for (std::size_t i = 0; i < hand.size(); ++i) {
        const std::string& code = hand[i];
        const int value = code.size() < 2 ? NO_VALUE : VALUE_OF_CHARACTER[static_cast<unsigned char>(code[1])];
        if (value == NO_VALUE) return ReferenceScoring::calculateHand(hand);
        values[i] = value;
    }
    return table.scoreOfFewer(values, hand.size());
}

[[gnu::noinline]] Scoring::HandScore scoreFewerThanFiveIndices(std::span<const CardIndex> cardIndices,
                                                               const ScoreTable& table) {
    std::array<int, ScoreTable::MAX_CARDS> values{};
    for (std::size_t i = 0; i < cardIndices.size(); ++i) {
        assert(cardIndices[i] < CARD_COUNT);
        values[i] = SUIT_AND_VALUE_OF_INDEX[cardIndices[i]] & 0xf;
    }
    return table.scoreOfFewer(values, cardIndices.size());
}

[[gnu::noinline]] Scoring::HandScore scoreMoreThanFiveIndices(std::span<const CardIndex> cardIndices) {
    std::vector<std::string> hand;
    for (const CardIndex index : cardIndices) hand.emplace_back(cardCodeOf(index));
    return ReferenceScoring::calculateHand(hand);
}

}  // namespace

Scoring::HandScore Scoring::calculateHand(std::span<const std::string> hand) {
    // The table first: if it still has to be built, nothing else is live across that call.
    const ScoreTable& table = ScoreTable::instance();
    if (hand.size() < ScoreTable::MAX_CARDS) return scoreFewerThanFiveValues(hand, table);
    if (hand.size() > ScoreTable::MAX_CARDS) return ReferenceScoring::calculateHand(hand);

    std::array<int, ScoreTable::MAX_CARDS> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string& code = hand[i];
        // Unknown characters group by the character itself, which the table cannot know.
        values[i] = code.size() < 2 ? NO_VALUE : VALUE_OF_CHARACTER[static_cast<unsigned char>(code[1])];
    }
    if ((values[0] | values[1] | values[2] | values[3] | values[4]) < 0) return ReferenceScoring::calculateHand(hand);
    // Without branches: a random hand's second card shares the first one's suit about one time in four, which
    // no predictor can guess.
    const auto suit = static_cast<unsigned char>(hand[0][0]);
    const bool flush = ((suit ^ static_cast<unsigned char>(hand[1][0])) | (suit ^ static_cast<unsigned char>(hand[2][0])) |
                        (suit ^ static_cast<unsigned char>(hand[3][0])) | (suit ^ static_cast<unsigned char>(hand[4][0]))) == 0;
    return table.scoreOfFive(values[0], values[1], values[2], values[3], values[4], flush);
}

Scoring::HandScore Scoring::calculateHandFromIndices(std::span<const CardIndex> cardIndices) {
    const ScoreTable& table = ScoreTable::instance();
    if (cardIndices.size() < ScoreTable::MAX_CARDS) return scoreFewerThanFiveIndices(cardIndices, table);
    if (cardIndices.size() > ScoreTable::MAX_CARDS) return scoreMoreThanFiveIndices(cardIndices);

    std::array<unsigned, ScoreTable::MAX_CARDS> entries{};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        assert(cardIndices[i] < CARD_COUNT);
        entries[i] = SUIT_AND_VALUE_OF_INDEX[cardIndices[i]];
    }
    // Equal suits leave nothing in the high nibble of the differences.
    const unsigned suitDifferences =
        (entries[0] ^ entries[1]) | (entries[0] ^ entries[2]) | (entries[0] ^ entries[3]) | (entries[0] ^ entries[4]);
    return table.scoreOfFive(entries[0] & 0xf, entries[1] & 0xf, entries[2] & 0xf, entries[3] & 0xf,
                             entries[4] & 0xf, (suitDifferences >> 4) == 0);
}

}  // namespace cards
