// The expert's review of a whole kept match: every placement judged at full strength, as the Matches screen
// and `pellandry-cli review` make it. Each iteration reviews the next of 8 hard-against-expert matches,
// recorded once before the timing; "placements" is their mean count, "frames" the screen's frames at
// expertStepsPerFrame steps each.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "matches/MatchSimulation.h"
#include "opponent/Expert.h"
#include "records/MatchRecordJson.h"
#include "records/MatchShelf.h"
#include "review/MatchReview.h"

namespace {

std::vector<records::MatchRecord> recordedMatches() {
    const auto folder = std::filesystem::temp_directory_path() / ("pellandry-review-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
        matches::MatchSettings settings;
        settings.player1Difficulty = 2;
        settings.player2Difficulty = 3;
        settings.expertStrength = 2;
        settings.seed = seed;
        settings.recordFolder = folder;
        matches::simulateMatch(settings);
    }
    const auto shelf = records::folderShelf(folder);
    std::vector<records::MatchRecord> kept;
    for (const std::string& name : shelf->names()) kept.push_back(*records::decodeMatchRecord(shelf->read(name).text).record);
    std::filesystem::remove_all(folder);
    return kept;
}

void reviewOfAMatch(benchmark::State& state) {
    const std::vector<records::MatchRecord> kept = recordedMatches();
    std::size_t next = 0;
    std::int64_t placements = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        review::MatchReview review(kept[next]);
        while (!review.step(opponent::expertStepsPerFrame)) ++frames;
        ++frames;
        for (const records::RoundRecord& round : kept[next].rounds) placements += static_cast<std::int64_t>(round.placements.size());
        benchmark::DoNotOptimize(review.record());
        next = (next + 1) % kept.size();
    }
    state.counters["placements"] = benchmark::Counter(static_cast<double>(placements), benchmark::Counter::kAvgIterations);
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(reviewOfAMatch)->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace
