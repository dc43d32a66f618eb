#include "cards/Scoring.h"

#include "cards/ReferenceScoring.h"

namespace cards {

Scoring::HandScore Scoring::calculateHandOfOtherSize(std::span<const std::string> hand) {
    if (hand.size() > 5) return ReferenceScoring::calculateHand(hand);
    std::array<unsigned, 5> values{};
    for (std::size_t i = 0; i < hand.size(); ++i) {
        const std::string& code = hand[i];
        const int value = code.size() < 2 ? ScoreTable::NO_VALUE
                                          : SCORE_TABLE.valueOfCharacter[static_cast<unsigned char>(code[1])];
        if (value == ScoreTable::NO_VALUE) return ReferenceScoring::calculateHand(hand);
        values[i] = static_cast<unsigned>(value);
    }
    return unpack(SCORE_TABLE.recordOfFewerValues(values, hand.size()), false);
}

Scoring::HandScore Scoring::calculateHandFromIndicesOfOtherSize(std::span<const CardIndex> cardIndices) {
    if (cardIndices.size() > 5) {
        std::vector<std::string> hand;
        for (const CardIndex index : cardIndices) hand.emplace_back(cardCodeOf(index));
        return ReferenceScoring::calculateHand(hand);
    }
    std::array<unsigned, 5> values{};
    for (std::size_t i = 0; i < cardIndices.size(); ++i) {
        assert(cardIndices[i] < CARD_COUNT);
        values[i] = SCORE_TABLE.suitAndValueOfIndex[cardIndices[i]] & 0xfu;
    }
    return unpack(SCORE_TABLE.recordOfFewerValues(values, cardIndices.size()), false);
}

Scoring::HandScore Scoring::calculatePlainHand(std::span<const std::string> hand) {
    return ReferenceScoring::calculateHand(hand);
}

}  // namespace cards
