// A hard player's choice on boards from real matches: what the computer computes inside one frame when its
// turn begins. The boards are recorded from seeded hard-against-hard matches, so every run measures the
// same work; they are grouped by how many cards lie on the board when the choice is made (the starter
// included): early 1-8, middle 9-16, late 17-24.

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "engine/Random.h"
#include "opponent/MoveSelection.h"
#include "opponent/simulation/MatchSimulation.h"

namespace {

enum Stage { early, middle, late };

struct RecordedBoards {
    std::array<std::vector<opponent::RecordedChoice>, 3> byStage;
};

const RecordedBoards& recordedBoards() {
    static const RecordedBoards boards = [] {
        RecordedBoards recorded;
        for (std::uint64_t seed = 1; seed <= 2; ++seed) {
            opponent::MatchSettings settings;
            settings.seed = seed;
            settings.onChoice = [&](const opponent::RecordedChoice& choice) {
                int cards = 0;
                for (const std::string& code : choice.cells) cards += code.empty() ? 0 : 1;
                recorded.byStage[cards <= 8 ? early : cards <= 16 ? middle : late].push_back(choice);
            };
            opponent::simulateMatch(settings);
        }
        return recorded;
    }();
    return boards;
}

void hardChoice(benchmark::State& state, Stage stage) {
    const std::vector<opponent::RecordedChoice>& boards = recordedBoards().byStage[stage];
    std::vector<opponent::Table> tables;
    for (const opponent::RecordedChoice& board : boards)
        tables.push_back(opponent::tableOf(board.cells, board.potentialRemainingCards));
    opponent::HandDict hands;
    opponent::PotentialDict potentials;
    engine::Random random(1);
    std::size_t next = 0;
    for (auto _ : state) {
        const opponent::RecordedChoice& board = boards[next];
        opponent::MoveSelection selection(tables[next], hands, potentials);
        benchmark::DoNotOptimize(selection.chooseSpace(board.card, board.playerNum, board.dealer, 2, random).cell);
        next = (next + 1) % boards.size();
    }
    state.counters["boards"] = static_cast<double>(boards.size());
}
BENCHMARK_CAPTURE(hardChoice, early, early)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(hardChoice, middle, middle)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(hardChoice, late, late)->Unit(benchmark::kMicrosecond);

}  // namespace
