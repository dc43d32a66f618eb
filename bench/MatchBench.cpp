// Whole hard-against-hard matches to 121, headless through the real match controller and game screen with
// a manual clock: the cost of one `pellandry-cli simulate` game. Each iteration plays the next of 16 seeds.

#include <benchmark/benchmark.h>

#include "opponent/simulation/MatchSimulation.h"

namespace {

void hardAgainstHardMatch(benchmark::State& state) {
    std::uint64_t seed = 0;
    std::int64_t rounds = 0;
    std::uint64_t frames = 0;
    for (auto _ : state) {
        opponent::MatchSettings settings;
        settings.seed = 1 + seed;
        const opponent::MatchResult match = opponent::simulateMatch(settings);
        rounds += match.rounds();
        frames += match.frames;
        seed = (seed + 1) % 16;
    }
    state.counters["rounds"] = benchmark::Counter(static_cast<double>(rounds), benchmark::Counter::kAvgIterations);
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(hardAgainstHardMatch)->Unit(benchmark::kMillisecond);

}  // namespace
