/*
 * Scores the hands that the inline five-card paths leave over, and finds the best total to which
 * three or four fixed cards can be completed. Hands of up to four cards are reduced to their
 * values and answered by one table record, while longer hands and texts that are no card codes go
 * to ReferenceScoring. The search for the best total works on multisets of values instead of
 * cards, first without the flush and then, if the fixed cards share a suit, over that suit alone.
 */
#include "cards/Scoring.h"

#include <algorithm>
#include <bit>

#include "cards/ReferenceScoring.h"

namespace cards {

namespace {

// How many of the four cards of value v are among `cards` (bit i: card index i). Shifts and masks: without
// -mpopcnt, std::popcount is a library call.
constexpr int heldOfValue(std::uint64_t cards, int v) {
    // For v = 3 the bits 3, 16, 29 and 42 move to 0, 13, 26 and 39, one for each suit.
    const std::uint64_t of = cards >> v;
    return static_cast<int>((of & 1) + (of >> 13 & 1) + (of >> 26 & 1) + (of >> 39 & 1));
}

}  // namespace

int Scoring::bestCompletedTotal(std::span<const CardIndex> fixed, std::uint64_t completions) {
    const ScoreTable& table = scoreTable();
    if (fixed.size() < 3 || fixed.size() > 4) {
        // Not asked by the opponent; kept exact by scoring every completion.
        int best = 0;
        // The size is capped at five before the subtraction, which is unsigned and would wrap
        // round for six or more.
        const std::size_t missing = 5 - std::min<std::size_t>(fixed.size(), 5);
        std::array<CardIndex, 5> hand{};
        std::copy(fixed.begin(), fixed.begin() + static_cast<std::ptrdiff_t>(5 - missing), hand.begin());
        const auto walk = [&](const auto& self, std::size_t at, std::uint64_t from) -> void {
            if (at == 5) {
                best = std::max(best, calculateHandFromIndices(hand).getTotalScore());
                return;
            }
            // Each level goes on with only the higher bits, so a set of cards is tried once and
            // not in every order. With too few cards no hand gets full and best stays 0.
            for (std::uint64_t rest = from; rest != 0; rest &= rest - 1) {
                hand[at] = static_cast<CardIndex>(std::countr_zero(rest));
                self(self, at + 1, rest & (rest - 1));
            }
        };
        walk(walk, 5 - missing, completions);
        return best;
    }

    unsigned multiset = 0;
    unsigned differences = 0;
    for (std::size_t i = 0; i < fixed.size(); ++i) {
        multiset = table.multisetWith(i, multiset, static_cast<unsigned>(valueOf(fixed[i])));
        // Stays 0 only while each suit equals the first one's, as the or keeps any differing bit.
        differences |= static_cast<unsigned>(suitOf(fixed[i]) ^ suitOf(fixed[0]));
    }
    // How many completions hold each value: the four cards of a value lie 13 bits apart.
    std::array<int, VALUE_COUNT> held{};
    for (int v = 0; v < VALUE_COUNT; ++v) held[static_cast<std::size_t>(v)] = heldOfValue(completions, v);
    // The values of the completions in the fixed cards' suit, when they share one.
    const unsigned flushValues =
        differences == 0 ? static_cast<unsigned>(completions >> (VALUE_COUNT * suitOf(fixed[0]))) & 0x1fffu : 0;

    int best = 0;
    if (fixed.size() == 4) {
        const std::uint8_t* totals = &table.totalOfFive[multiset * VALUE_COUNT];
        for (std::size_t v = 0; v < VALUE_COUNT; ++v)
            if (held[v] > 0) best = std::max<int>(best, totals[v]);
        for (unsigned values = flushValues; values != 0; values &= values - 1)
            best = std::max(best, totals[std::countr_zero(values)] + 5);
        return best;
    }
    for (std::size_t first = 0; first < VALUE_COUNT; ++first) {
        if (held[first] == 0) continue;
        const unsigned quadruple = table.quadrupleOfTriple[multiset * VALUE_COUNT + first];
        const std::uint8_t* totals = &table.totalOfFive[quadruple * VALUE_COUNT];
        // Two cards of one value need two completions that hold it; pairs of different values are
        // met once, the smaller first.
        if (held[first] > 1) best = std::max<int>(best, totals[first]);
        for (std::size_t second = first + 1; second < VALUE_COUNT; ++second)
            if (held[second] > 0) best = std::max<int>(best, totals[second]);
    }
    // A suit holds a value once, so the two flush cards differ in value and the second is sought
    // among the bits above the first.
    for (unsigned values = flushValues; values != 0; values &= values - 1) {
        const auto first = static_cast<unsigned>(std::countr_zero(values));
        const unsigned quadruple = table.quadrupleOfTriple[multiset * VALUE_COUNT + first];
        for (unsigned rest = values & (values - 1); rest != 0; rest &= rest - 1)
            best = std::max(best, table.totalOfFive[quadruple * VALUE_COUNT + static_cast<unsigned>(std::countr_zero(rest))] + 5);
    }
    return best;
}

Scoring::HandScore Scoring::calculateHandOfOtherSize(std::span<const std::string> hand) {
    if (hand.size() > 5) return ReferenceScoring::calculateHand(hand);
    const ScoreTable& table = scoreTable();
    std::array<unsigned, 5> values{};
    for (std::size_t i = 0; i < hand.size(); ++i) {
        const std::string& code = hand[i];
        // cardOfCode copies two characters, so an empty text must not reach it.
        const unsigned card = code.empty() ? ScoreTable::NO_CARD : table.cardOfCode(code.data());
        if (card == ScoreTable::NO_CARD) return ReferenceScoring::calculateHand(hand);
        values[i] = card & 0xfu;
    }
    // A flush needs five cards, and fewer than five are left here.
    return unpack(table.recordOfFewerValues(values, hand.size()), false);
}

Scoring::HandScore Scoring::calculateHandFromIndicesOfOtherSize(std::span<const CardIndex> cardIndices) {
    if (cardIndices.size() > 5) {
        std::vector<std::string> hand;
        for (const CardIndex index : cardIndices) hand.emplace_back(cardCodeOf(index));
        return ReferenceScoring::calculateHand(hand);
    }
    const ScoreTable& table = scoreTable();
    std::array<unsigned, 5> values{};
    for (std::size_t i = 0; i < cardIndices.size(); ++i) {
        assert(cardIndices[i] < CARD_COUNT);
        values[i] = table.cardOfIndex[cardIndices[i]] & 0xfu;
    }
    return unpack(table.recordOfFewerValues(values, cardIndices.size()), false);
}

Scoring::HandScore Scoring::calculatePlainHand(std::span<const std::string> hand) {
    return ReferenceScoring::calculateHand(hand);
}

}  // namespace cards
