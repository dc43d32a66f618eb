#pragma once
// Scoring: the cribbage count of one hand of 0 to 5 card codes (fifteens, pairs, runs, flush) and its points.
//
// calculateHand is the hottest code of the game (the computer opponent scores tens of thousands of imagined
// hands per move), so it answers from ScoreTable, a table over every multiset of up to five card values
// made at build time; the five-card paths are inline so that a caller summing totals keeps the record in
// registers. The plain algorithm that defines the results lives in ReferenceScoring, and both agree on
// every hand of up to five cards, card codes or not.
//
// Nothing is validated. Only characters 0 (suit) and 1 (value) of a code are read, so "S10" and "S1x" are the
// same ten; a value character other than A, 2..9, 1 (the ten), J, Q and K counts 0 for fifteens and runs, and
// a character a code is too short to hold reads as NUL. Hands holding such texts take the plain path, which is
// slower but gives the same results. Hands of more than five cards are never scored by the game; they get
// what the plain algorithm gives, which reads only the first five values for fifteens and runs.

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cards/CardCode.h"
#include "cards/ScoreTable.h"

namespace cards {

class Scoring {
public:
    // The counted combinations of one hand. At most one of the three run counts is non-zero: only runs of
    // the longest length found are counted. A value held three times is one triplet and no pair; four times,
    // one quadruplet and nothing else.
    struct HandScore {
        int pairs = 0;
        int triplets = 0;
        int quadruplets = 0;
        bool flush = false;  // exactly five cards, all of one suit
        int fifteens = 0;    // sets of 2 to 5 cards whose fifteen values add up to 15
        int runsOfThree = 0;
        int runsOfFour = 0;
        int runsOfFive = 0;

        constexpr int getTotalScore() const {
            return 2 * pairs + 6 * triplets + 12 * quadruplets + 2 * fifteens + 3 * runsOfThree +
                   4 * runsOfFour + 5 * runsOfFive + (flush ? 5 : 0);
        }

        friend bool operator==(const HandScore&, const HandScore&) = default;
    };

    // All sets of `size` distinct positions out of 0..4, each set ascending.
    struct IndexSets {
        int size = 0;
        int count = 0;
        std::array<std::array<int, 5>, 10> sets{};  // the first `count` sets, `size` positions each, are used

        constexpr std::span<const int> operator[](int set) const {
            return {sets[static_cast<std::size_t>(set)].data(), static_cast<std::size_t>(size)};
        }
    };

    // Entry k holds every set of k positions. Fifteens and runs test exactly these sets, which is how a
    // double run (3, 4, 4, 5) counts twice: equal values sit at different positions.
    static constexpr std::array<IndexSets, 6> _setMatrix{{
        {0, 0, {}},
        {1, 5, {{{0}, {1}, {2}, {3}, {4}}}},
        {2, 10, {{{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}}}},
        {3, 10, {{{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}, {0, 1, 4},
                  {0, 2, 4}, {1, 2, 4}, {0, 3, 4}, {1, 3, 4}, {2, 3, 4}}}},
        {4, 5, {{{0, 1, 2, 3}, {0, 1, 2, 4}, {0, 1, 3, 4}, {0, 2, 3, 4}, {1, 2, 3, 4}}}},
        {5, 1, {{{0, 1, 2, 3, 4}}}},
    }};

    // The hand is not changed, and its order does not matter.
    static HandScore calculateHand(std::span<const std::string> hand) {
        if (hand.size() != 5) return calculateHandOfOtherSize(hand);
        const ScoreTable& table = scoreTable();
        // One test of all five without a branch each: as ints, so the | is plainly meant to be bitwise.
        if ((int{hand[0].empty()} | int{hand[1].empty()} | int{hand[2].empty()} | int{hand[3].empty()} |
             int{hand[4].empty()}) != 0) {
            return calculatePlainHand(hand);
        }
        std::array<unsigned, 5> cards{};
        for (std::size_t i = 0; i < cards.size(); ++i) cards[i] = table.cardOfCode(hand[i].data());
        // Texts that are no card codes group and match suits by their characters, which the table cannot know.
        // Real cards stay below 0x40 when combined, and one NO_CARD turns the whole into NO_CARD.
        if ((cards[0] | cards[1] | cards[2] | cards[3] | cards[4]) == ScoreTable::NO_CARD) {
            return calculatePlainHand(hand);
        }
        return scoreFiveCards(table, cards);
    }
    static HandScore calculateHand(const std::vector<std::string>& hand) {
        return calculateHand(std::span<const std::string>(hand));
    }

    // The same count for cards given as indices in generated-deck order (see CardCode.h), for callers that
    // score many hands and keep cards as small numbers. Every index must be below CARD_COUNT; repeated
    // indices are counted like repeated codes.
    static HandScore calculateHandFromIndices(std::span<const CardIndex> cardIndices) {
        if (cardIndices.size() != 5) return calculateHandFromIndicesOfOtherSize(cardIndices);
        const ScoreTable& table = scoreTable();
        std::array<unsigned, 5> cards{};
        for (std::size_t i = 0; i < cards.size(); ++i) {
            assert(cardIndices[i] < CARD_COUNT);
            cards[i] = table.cardOfIndex[cardIndices[i]];
        }
        return scoreFiveCards(table, cards);
    }

    // The best total of the cards `fixed` (3 or 4 of them) completed to five by distinct cards of
    // `completions` (bit i: card index i), or 0 when there are too few; what scoring every completion and
    // keeping the largest total gives. The points depend only on the multiset of values, so each multiset
    // of completing values is looked up once, and the flush is tried only when the fixed cards share a
    // suit, over the completions of that suit.
    static int bestCompletedTotal(std::span<const CardIndex> fixed, std::uint64_t completions);

    // What cards::parseCardCode gives, by one read of the table's map of code characters: the table knows
    // the first two characters of each code, so a ten must have exactly the third character "0", and no
    // other card a third character.
    static std::optional<CardIndex> cardIndexOfCode(std::string_view code) {
        if (code.size() < 2 || code.size() > 3) return std::nullopt;
        const unsigned entry = scoreTable().cardOfCode(code.data());
        if (entry == ScoreTable::NO_CARD) return std::nullopt;
        const int value = static_cast<int>(entry & 0xf);
        const bool ten = value == 9;
        if (ten != (code.size() == 3) || (ten && code[2] != '0')) return std::nullopt;
        return cardIndexOf(static_cast<int>(entry >> 4), value);
    }

    // A: 1, 2..9: face, '1' (the ten), J, Q, K: 10; anything else: 0.
    static constexpr int charToFifteenValue(char card) {
        if (card == 'A') return 1;
        if (card >= '2' && card <= '9') return card - '0';
        if (card == '1' || card == 'J' || card == 'Q' || card == 'K') return 10;
        return 0;
    }

    // A: 1 (aces are low only), 2..9: face, '1' (the ten): 10, J: 11, Q: 12, K: 13; anything else: 0.
    static constexpr int charToRunValue(char card) {
        switch (card) {
            case 'A': return 1;
            case '1': return 10;
            case 'J': return 11;
            case 'Q': return 12;
            case 'K': return 13;
            default: return card >= '2' && card <= '9' ? card - '0' : 0;
        }
    }

    // The number of sets of 2 to 5 of the given fifteen values that add up to 15. Only positions 0..4 are read.
    static int count15s(std::span<const int> hand);

    // Over run values sorted ascending: (number of runs, their length) for the longest run length that has
    // any, trying 5, then 4, then 3; (0, 0) when there is none. Only positions 0..4 are read.
    static std::pair<int, int> countRuns(std::span<const int> hand);

private:
    static HandScore calculateHandOfOtherSize(std::span<const std::string> hand);
    static HandScore calculateHandFromIndicesOfOtherSize(std::span<const CardIndex> cardIndices);
    static HandScore calculatePlainHand(std::span<const std::string> hand);

    // Cards as suit << 4 | value. Compared without branches: a random hand's second card shares the first
    // one's suit about one time in four, which no predictor can guess.
    static HandScore scoreFiveCards(const ScoreTable& table, const std::array<unsigned, 5>& cards) {
        unsigned differences = 0;
        for (std::size_t i = 1; i < cards.size(); ++i) differences |= cards[0] ^ cards[i];
        return unpack(table.recordOfFiveValues(cards[0] & 0xf, cards[1] & 0xf, cards[2] & 0xf, cards[3] & 0xf,
                                               cards[4] & 0xf),
                      (differences >> 4) == 0);
    }

    // A table record with its flush; written in one expression so that it goes straight into the result.
    static constexpr HandScore unpack(unsigned record, bool flush) {
        return {.pairs = ScoreTable::read(record, ScoreTable::PAIRS_FIELD),
                .triplets = ScoreTable::read(record, ScoreTable::TRIPLETS_FIELD),
                .quadruplets = ScoreTable::read(record, ScoreTable::QUADRUPLETS_FIELD),
                .flush = flush,
                .fifteens = ScoreTable::read(record, ScoreTable::FIFTEENS_FIELD),
                .runsOfThree = ScoreTable::read(record, ScoreTable::RUNS_OF_THREE_FIELD),
                .runsOfFour = ScoreTable::read(record, ScoreTable::RUNS_OF_FOUR_FIELD),
                .runsOfFive = ScoreTable::read(record, ScoreTable::RUNS_OF_FIVE_FIELD)};
    }
};

}  // namespace cards
