// Shuffling one deck of 52 codes: once per round on the host.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "cards/Deck.h"
#include "engine/Random.h"

namespace {

void shuffleDeck(benchmark::State& state) {
    std::vector<std::string> deck = cards::Deck::GenerateDeck();
    engine::Random random(1);
    for (auto _ : state) {
        cards::Deck::Shuffle(deck, random);
        benchmark::DoNotOptimize(deck.data());
    }
}
BENCHMARK(shuffleDeck);

// What the game does each round: a fresh deck and a generator seeded from the entropy source.
void generateAndShuffleDeckFromEntropy(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::string> deck = cards::Deck::GenerateDeck();
        cards::Deck::Shuffle(deck);
        benchmark::DoNotOptimize(deck.data());
    }
}
BENCHMARK(generateAndShuffleDeckFromEntropy);

}  // namespace
