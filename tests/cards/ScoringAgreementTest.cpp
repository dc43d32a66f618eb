// The table-driven scorer against the plain algorithm, over every hand of up to five cards.
//
// The runs are split over threads by their first card or value, so that the full check stays quick in the
// sanitizer build too.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cards/CardCode.h"
#include "cards/Deck.h"
#include "cards/ReferenceScoring.h"
#include "cards/Scoring.h"
#include "engine/Random.h"
#include "tests/cards/HandScorePrinter.h"

namespace cards {
namespace {

using HandScore = Scoring::HandScore;

// Collects disagreements from any thread; the first few are reported in full, the rest only counted, so that
// one fault does not print a million lines.
class Disagreements {
public:
    void check(std::span<const std::string> hand, const HandScore& expected, const HandScore& actual,
               const char* path) {
        if (actual == expected) return;
        if (count.fetch_add(1) >= 5) return;
        std::string text = std::string(path) + " disagrees on";
        for (const std::string& code : hand) text += " '" + code + "'";
        text += "\n  reference: " + ::testing::PrintToString(expected) +
                "\n  fast:      " + ::testing::PrintToString(actual);
        const std::lock_guard lock(mutex);
        reports.push_back(std::move(text));
    }

    // From the test's own thread, once the workers are done.
    void expectNone() {
        for (const std::string& report : reports) ADD_FAILURE() << report;
        EXPECT_EQ(count.load(), 0) << "hands scored differently";
    }

private:
    std::atomic<long> count{0};
    std::mutex mutex;
    std::vector<std::string> reports;
};

// Runs task(0) .. task(taskCount - 1) on all cores; tasks are handed out one at a time because they differ
// widely in size.
template <typename Task>
void runInParallel(int taskCount, const Task& task) {
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    const unsigned threadCount = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    for (unsigned t = 0; t < threadCount; ++t) {
        workers.emplace_back([&] {
            for (int i = next.fetch_add(1); i < taskCount; i = next.fetch_add(1)) task(i);
        });
    }
    for (std::thread& worker : workers) worker.join();
}

// Calls `visit` with every ascending set of `size` distinct card indices whose first index is `first`.
template <typename Visit>
void forEachHandStartingWith(int first, int size, const Visit& visit) {
    std::array<CardIndex, 5> hand{static_cast<CardIndex>(first)};
    const auto fill = [&](const auto& self, int position, int lowest) -> void {
        if (position == size) {
            visit(std::span<const CardIndex>(hand.data(), static_cast<std::size_t>(size)));
            return;
        }
        for (int index = lowest; index <= CARD_COUNT - (size - position); ++index) {
            hand[static_cast<std::size_t>(position)] = static_cast<CardIndex>(index);
            self(self, position + 1, index + 1);
        }
    };
    fill(fill, 1, first + 1);
}

void expectAgreementOnEveryHandOf(int size) {
    const std::vector<std::string> deck = Deck::GenerateDeck();
    Disagreements disagreements;
    std::atomic<long> hands{0};
    const auto scoreHandsStartingWith = [&](int first) {
        std::array<std::string, 5> hand;
        long scored = 0;
        forEachHandStartingWith(first, size, [&](std::span<const CardIndex> indices) {
            for (std::size_t i = 0; i < indices.size(); ++i) hand[i] = deck[indices[i]];
            const std::span<const std::string> codes(hand.data(), indices.size());
            const HandScore expected = ReferenceScoring::calculateHand(codes);
            disagreements.check(codes, expected, Scoring::calculateHand(codes), "calculateHand");
            disagreements.check(codes, expected, Scoring::calculateHandFromIndices(indices),
                                "calculateHandFromIndices");
            ++scored;
        });
        hands += scored;
    };
    if (size == 0) {
        const std::span<const std::string> none;
        disagreements.check(none, ReferenceScoring::calculateHand(none), Scoring::calculateHand(none), "calculateHand");
        disagreements.check(none, ReferenceScoring::calculateHand(none), Scoring::calculateHandFromIndices({}),
                            "calculateHandFromIndices");
        hands = 1;
    } else {
        runInParallel(CARD_COUNT, scoreHandsStartingWith);
    }
    disagreements.expectNone();
    const long expectedHands[] = {1, 52, 1326, 22100, 270725, 2598960};
    EXPECT_EQ(hands.load(), expectedHands[size]);
}

TEST(ScoringAgreement, EveryFiveCardHand) { expectAgreementOnEveryHandOf(5); }

TEST(ScoringAgreement, EveryHandOfFewerCards) {
    for (int size = 0; size <= 4; ++size) expectAgreementOnEveryHandOf(size);
}

// The exhaustive runs above see each hand in one order only. Here every multiset of five values (five of a
// kind included, which only repeated codes can make) is scored in all 120 orders.
TEST(ScoringAgreement, EveryOrderOfEveryFiveValues) {
    Disagreements disagreements;
    const auto scoreMultisetsStartingWith = [&](int lowestValue) {
        std::array<int, 5> values{lowestValue};
        std::array<std::string, 5> hand;
        std::array<CardIndex, 5> indices{};
        std::array<std::string, 5> orderedHand;
        std::array<CardIndex, 5> orderedIndices{};
        const auto fill = [&](const auto& self, std::size_t position, int lowest) -> void {
            if (position < values.size()) {
                for (int value = lowest; value < VALUE_COUNT; ++value) {
                    values[position] = value;
                    self(self, position + 1, value);
                }
                return;
            }
            for (std::size_t i = 0; i < values.size(); ++i) {
                // Suits by occurrence, so that repeated values are different cards where the deck allows.
                const auto earlier = std::count(values.begin(), values.begin() + static_cast<long>(i), values[i]);
                indices[i] = cardIndexOf(static_cast<int>(earlier % SUIT_COUNT), values[i]);
                hand[i] = cardCodeOf(indices[i]);
            }
            const HandScore expected = ReferenceScoring::calculateHand(hand);
            std::array<std::size_t, 5> order{0, 1, 2, 3, 4};
            do {
                for (std::size_t i = 0; i < order.size(); ++i) {
                    orderedHand[i] = hand[order[i]];
                    orderedIndices[i] = indices[order[i]];
                }
                disagreements.check(orderedHand, expected, Scoring::calculateHand(orderedHand), "calculateHand");
                disagreements.check(orderedHand, expected, Scoring::calculateHandFromIndices(orderedIndices),
                                    "calculateHandFromIndices");
            } while (std::next_permutation(order.begin(), order.end()));
        };
        fill(fill, 1, lowestValue);
    };
    runInParallel(VALUE_COUNT, scoreMultisetsStartingWith);
    disagreements.expectNone();
}

// Texts that are no card codes take other paths through the fast scorer; they must still agree. Most codes
// here are real, so that a single odd one in an otherwise real hand is common.
TEST(ScoringAgreement, TextsThatAreNoCardCodes) {
    constexpr std::string_view alphabet = "SCDHA23456789JQK10xX \xff";
    const std::vector<std::string> deck = Deck::GenerateDeck();
    engine::Random random(7);
    Disagreements disagreements;
    for (int round = 0; round < 50000; ++round) {
        std::vector<std::string> hand(static_cast<std::size_t>(random.nextIntInclusive(0, 6)));
        for (std::string& code : hand) {
            code = deck[static_cast<std::size_t>(random.nextIntBelow(0, CARD_COUNT))];
            if (random.nextIntBelow(0, 4) != 0) continue;
            code.resize(static_cast<std::size_t>(random.nextIntInclusive(0, 3)));
            for (char& c : code) {
                if (random.nextIntBelow(0, 2) != 0) continue;
                c = alphabet[static_cast<std::size_t>(random.nextIntBelow(0, alphabet.size()))];
            }
        }
        disagreements.check(hand, ReferenceScoring::calculateHand(hand), Scoring::calculateHand(hand), "calculateHand");
    }
    disagreements.expectNone();
}

}  // namespace
}  // namespace cards

namespace cards {
namespace {

// The constant compiled in is the table that the counting makes now.
TEST(ScoreTable, GeneratedConstantIsAFreshCount) {
    const auto fresh = std::make_unique<ScoreTable>(buildScoreTable());
    const ScoreTable& built = scoreTable();
    EXPECT_EQ(built.pairOf, fresh->pairOf);
    EXPECT_EQ(built.tripleOf, fresh->tripleOf);
    EXPECT_EQ(built.quadrupleOf, fresh->quadrupleOf);
    EXPECT_EQ(built.recordOfFive, fresh->recordOfFive);
    EXPECT_EQ(built.recordOfFewer, fresh->recordOfFewer);
    EXPECT_EQ(built.cardOfCharacters, fresh->cardOfCharacters);
    EXPECT_EQ(built.cardOfIndex, fresh->cardOfIndex);
    EXPECT_EQ(built.quadrupleOfTriple, fresh->quadrupleOfTriple);
    EXPECT_EQ(built.totalOfFive, fresh->totalOfFive);
    EXPECT_EQ(built.totalOfFewer, fresh->totalOfFewer);
    EXPECT_EQ(built.idWithValue, fresh->idWithValue);
    EXPECT_EQ(built.pointsOfId, fresh->pointsOfId);
    EXPECT_EQ(built.meanTenthsOfId, fresh->meanTenthsOfId);
    EXPECT_EQ(built.bestOfId, fresh->bestOfId);
}

// Against scoring every completion, on random lines of 3 and 4 fixed cards (same-suited ones included, so
// the flush path is walked) with random sets of completions, from none to all.
TEST(ScoreTable, BestCompletedTotalIsTheBestOfEveryCompletion) {
    engine::Random random(77);
    for (int trial = 0; trial < 4000; ++trial) {
        const std::size_t fixedCount = trial % 2 == 0 ? 3 : 4;
        std::vector<CardIndex> deck(CARD_COUNT);
        for (std::size_t i = 0; i < deck.size(); ++i) deck[i] = static_cast<CardIndex>(i);
        Deck::Shuffle(deck, random);
        std::array<CardIndex, 5> hand{};
        const bool suited = trial % 5 == 0;
        const int suit = static_cast<int>(random.nextIntBelow(0, SUIT_COUNT));
        for (std::size_t i = 0; i < fixedCount; ++i)
            hand[i] = suited ? cardIndexOf(suit, static_cast<int>(deck[i]) % VALUE_COUNT) : deck[i];
        std::uint64_t completions = 0;
        const auto keep = random.nextIntInclusive(0, CARD_COUNT);
        for (std::size_t i = 0; i < static_cast<std::size_t>(keep); ++i) completions |= std::uint64_t{1} << deck[i];
        for (std::size_t i = 0; i < fixedCount; ++i) completions &= ~(std::uint64_t{1} << hand[i]);

        int expected = 0;
        for (int first = 0; first < CARD_COUNT; ++first) {
            if ((completions >> first & 1) == 0) continue;
            hand[fixedCount] = static_cast<CardIndex>(first);
            if (fixedCount == 4) {
                expected = std::max(expected, Scoring::calculateHandFromIndices(hand).getTotalScore());
                continue;
            }
            for (int second = first + 1; second < CARD_COUNT; ++second) {
                if ((completions >> second & 1) == 0) continue;
                hand[4] = static_cast<CardIndex>(second);
                expected = std::max(expected, Scoring::calculateHandFromIndices(hand).getTotalScore());
            }
        }
        ASSERT_EQ(Scoring::bestCompletedTotal({hand.data(), fixedCount}, completions), expected)
            << "trial " << trial;
    }
}

// The table's quick reading of codes against the parser, over every text of two or three characters
// drawn from the characters of codes and their near misses.
TEST(ScoreTable, CardIndexOfCodeIsTheParser) {
    const std::string characters = "SCDHAJQK0123456789sa xX";
    for (const std::size_t size : {0u, 1u, 2u, 3u, 4u}) {
        std::vector<std::size_t> at(size, 0);
        for (;;) {
            std::string text;
            for (const std::size_t i : at) text += characters[i];
            EXPECT_EQ(Scoring::cardIndexOfCode(text), parseCardCode(text)) << "'" << text << "'";
            std::size_t digit = 0;
            while (digit < size && ++at[digit] == characters.size()) at[digit++] = 0;
            if (digit == size) break;
        }
    }
}

}  // namespace
}  // namespace cards
