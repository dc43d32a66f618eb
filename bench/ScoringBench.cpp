// Scoring of random five-card hands, the way the computer opponent spends most of its time.
//
// Each iteration scores the same 4096 hands (fixed seed) and takes their totals; the "per_hand" counter is
// the time of one calculateHand plus getTotalScore.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "cards/CardCode.h"
#include "cards/Deck.h"
#include "cards/ReferenceScoring.h"
#include "cards/Scoring.h"
#include "engine/Random.h"

namespace {

using cards::CardIndex;

constexpr std::size_t HAND_COUNT = 4096;

std::vector<std::array<CardIndex, 5>> randomIndexHands() {
    engine::Random random(20240601);
    std::vector<CardIndex> deck(cards::CARD_COUNT);
    for (std::size_t i = 0; i < deck.size(); ++i) deck[i] = static_cast<CardIndex>(i);
    std::vector<std::array<CardIndex, 5>> hands(HAND_COUNT);
    for (auto& hand : hands) {
        cards::Deck::Shuffle(deck, random);
        std::copy_n(deck.begin(), hand.size(), hand.begin());
    }
    return hands;
}

// The same hands as codes, all in one block, as a board's lines would be.
std::vector<std::array<std::string, 5>> randomTextHands() {
    std::vector<std::array<std::string, 5>> hands;
    for (const auto& indices : randomIndexHands()) {
        std::array<std::string, 5>& hand = hands.emplace_back();
        for (std::size_t i = 0; i < hand.size(); ++i) hand[i] = cards::cardCodeOf(indices[i]);
    }
    return hands;
}

void setPerHandCounter(benchmark::State& state) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * HAND_COUNT));
    state.counters["per_hand"] = benchmark::Counter(static_cast<double>(HAND_COUNT),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void scoreTextHands(benchmark::State& state) {
    const auto hands = randomTextHands();
    for (auto _ : state) {
        int total = 0;
        for (const auto& hand : hands) total += cards::Scoring::calculateHand(hand).getTotalScore();
        benchmark::DoNotOptimize(total);
    }
    setPerHandCounter(state);
}
BENCHMARK(scoreTextHands);

void scoreIndexHands(benchmark::State& state) {
    const auto hands = randomIndexHands();
    for (auto _ : state) {
        int total = 0;
        for (const auto& hand : hands) total += cards::Scoring::calculateHandFromIndices(hand).getTotalScore();
        benchmark::DoNotOptimize(total);
    }
    setPerHandCounter(state);
}
BENCHMARK(scoreIndexHands);

// The best completion of a line's fixed cards, as the hard player's potentials ask it: 3 fixed cards (a
// line of two and the card to place) over every pair of the unseen cards, or 4 over every single one. The
// "per_hand" counter is the time per completion that scoring each one would score (a hand equivalent), so
// the two benchmarks compare the lookup per multiset with scoring every completion, side by side.
struct PotentialCase {
    std::array<CardIndex, 4> fixed{};
    std::size_t fixedCount = 3;
    std::uint64_t completions = 0;
    std::int64_t handEquivalents = 0;
};

std::vector<PotentialCase> potentialCases() {
    engine::Random random(20240602);
    std::vector<CardIndex> deck(cards::CARD_COUNT);
    for (std::size_t i = 0; i < deck.size(); ++i) deck[i] = static_cast<CardIndex>(i);
    std::vector<PotentialCase> cases(256);
    for (std::size_t c = 0; c < cases.size(); ++c) {
        PotentialCase& line = cases[c];
        cards::Deck::Shuffle(deck, random);
        line.fixedCount = c % 2 == 0 ? 3 : 4;
        std::copy_n(deck.begin(), line.fixedCount, line.fixed.begin());
        // A board of 4 to 20 cards besides the line: the rest is still to come.
        const auto onBoard = static_cast<std::size_t>(random.nextIntInclusive(4, 20));
        for (std::size_t i = line.fixedCount + onBoard; i < deck.size(); ++i) line.completions |= std::uint64_t{1} << deck[i];
        const auto n = static_cast<std::int64_t>(std::popcount(line.completions));
        line.handEquivalents = line.fixedCount == 3 ? n * (n - 1) / 2 : n;
    }
    return cases;
}

void setPerHandEquivalentCounter(benchmark::State& state, const std::vector<PotentialCase>& cases) {
    std::int64_t hands = 0;
    for (const PotentialCase& line : cases) hands += line.handEquivalents;
    state.counters["per_hand"] = benchmark::Counter(static_cast<double>(hands),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void bestCompletionByMultiset(benchmark::State& state) {
    const auto cases = potentialCases();
    for (auto _ : state) {
        int total = 0;
        for (const PotentialCase& line : cases)
            total += cards::Scoring::bestCompletedTotal({line.fixed.data(), line.fixedCount}, line.completions);
        benchmark::DoNotOptimize(total);
    }
    setPerHandEquivalentCounter(state, cases);
}
BENCHMARK(bestCompletionByMultiset);

// Every completion scored, as the potentials were computed before.
void bestCompletionByEveryHand(benchmark::State& state) {
    const auto cases = potentialCases();
    for (auto _ : state) {
        int total = 0;
        for (const PotentialCase& line : cases) {
            std::array<CardIndex, 5> hand{};
            std::copy_n(line.fixed.begin(), line.fixedCount, hand.begin());
            int best = 0;
            for (std::uint64_t first = line.completions; first != 0; first &= first - 1) {
                hand[line.fixedCount] = static_cast<CardIndex>(std::countr_zero(first));
                if (line.fixedCount == 4) {
                    best = std::max(best, cards::Scoring::calculateHandFromIndices(hand).getTotalScore());
                    continue;
                }
                for (std::uint64_t second = first & (first - 1); second != 0; second &= second - 1) {
                    hand[4] = static_cast<CardIndex>(std::countr_zero(second));
                    best = std::max(best, cards::Scoring::calculateHandFromIndices(hand).getTotalScore());
                }
            }
            total += best;
        }
        benchmark::DoNotOptimize(total);
    }
    setPerHandEquivalentCounter(state, cases);
}
BENCHMARK(bestCompletionByEveryHand);

// The plain algorithm, for scale.
void scoreTextHandsWithReference(benchmark::State& state) {
    const auto hands = randomTextHands();
    for (auto _ : state) {
        int total = 0;
        for (const auto& hand : hands) total += cards::ReferenceScoring::calculateHand(hand).getTotalScore();
        benchmark::DoNotOptimize(total);
    }
    setPerHandCounter(state);
}
BENCHMARK(scoreTextHandsWithReference);

}  // namespace
