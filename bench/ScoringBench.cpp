// Scoring of random five-card hands, the way the computer opponent spends most of its time.
//
// Each iteration scores the same 4096 hands (fixed seed) and takes their totals; the "per_hand" counter is
// the time of one calculateHand plus getTotalScore.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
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
