// A hard player's choice on boards from real matches: what the computer computes inside one frame when its
// turn begins. The boards are recorded from seeded hard-against-hard matches, so every run measures the
// same work; they are grouped by how many cards lie on the board when the choice is made (the starter
// included): early 1-8, middle 9-16, late 17-24. The expert plays on the same boards.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "engine/Random.h"
#include "opponent/Expert.h"
#include "opponent/Hint.h"
#include "opponent/MoveSelection.h"
#include "matches/MatchSimulation.h"

namespace {

enum Stage { early, middle, late };

struct RecordedBoards {
    std::array<std::vector<matches::RecordedChoice>, 3> byStage;
};

const RecordedBoards& recordedBoards() {
    static const RecordedBoards boards = [] {
        RecordedBoards recorded;
        for (std::uint64_t seed = 1; seed <= 2; ++seed) {
            matches::MatchSettings settings;
            settings.seed = seed;
            settings.onChoice = [&](const matches::RecordedChoice& choice) {
                int cards = 0;
                for (const std::string& code : choice.cells) cards += code.empty() ? 0 : 1;
                recorded.byStage[cards <= 8 ? early : cards <= 16 ? middle : late].push_back(choice);
            };
            matches::simulateMatch(settings);
        }
        return recorded;
    }();
    return boards;
}

void hardChoice(benchmark::State& state, Stage stage) {
    const std::vector<matches::RecordedChoice>& boards = recordedBoards().byStage[stage];
    std::vector<opponent::Table> tables;
    for (const matches::RecordedChoice& board : boards)
        tables.push_back(opponent::tableOf(board.cells, board.potentialRemainingCards));
    opponent::HandDict hands;
    opponent::PotentialDict potentials;
    engine::Random random(1);
    std::size_t next = 0;
    for (auto _ : state) {
        const matches::RecordedChoice& board = boards[next];
        opponent::MoveSelection selection(tables[next], hands, potentials);
        benchmark::DoNotOptimize(selection.chooseSpace(board.card, board.playerNum, board.dealer, 2, random).cell);
        next = (next + 1) % boards.size();
    }
    state.counters["boards"] = static_cast<double>(boards.size());
}
BENCHMARK_CAPTURE(hardChoice, early, early)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(hardChoice, middle, middle)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(hardChoice, late, late)->Unit(benchmark::kMicrosecond);

opponent::ExpertModel modelOf(std::int64_t argument) {
    return argument == 1 ? opponent::ExpertModel::classic : opponent::ExpertModel::current;
}

std::vector<opponent::ExpertView> expertViews(Stage stage) {
    std::vector<opponent::ExpertView> views;
    for (const matches::RecordedChoice& board : recordedBoards().byStage[stage]) {
        std::array<const std::string*, 25> cells{};
        for (std::size_t cell = 0; cell < cells.size(); ++cell) cells[cell] = &board.cells[cell];
        views.push_back(*opponent::ExpertView::of(cells, board.card, &board.potentialRemainingCards, board.playerNum,
                                                  board.dealer));
    }
    return views;
}

void expertChoice(benchmark::State& state, Stage stage) {
    const std::vector<opponent::ExpertView> views = expertViews(stage);
    const auto strength = static_cast<std::int32_t>(state.range(0));
    engine::Random random(1);
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(opponent::chooseExpertCell(views[next], strength, random).cell);
        next = (next + 1) % views.size();
    }
    state.counters["boards"] = static_cast<double>(views.size());
}
BENCHMARK_CAPTURE(expertChoice, early, early)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(expertChoice, middle, middle)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(expertChoice, late, late)->Arg(5)->Unit(benchmark::kMillisecond);

// The spread of one expert move over every recorded board, each timed on its own: the 50th and 99th
// percentiles and the slowest, in milliseconds, at each strength; the second argument 1 times the classic
// expert (ExpertModel::classic) beside today's, 0.
void expertMovePercentiles(benchmark::State& state) {
    std::vector<opponent::ExpertView> views;
    for (const Stage stage : {early, middle, late}) {
        const std::vector<opponent::ExpertView> staged = expertViews(stage);
        views.insert(views.end(), staged.begin(), staged.end());
    }
    const auto strength = static_cast<std::int32_t>(state.range(0));
    const opponent::ExpertModel model = modelOf(state.range(1));
    std::vector<double> milliseconds;
    engine::Random random(1);
    for (auto _ : state) {
        for (const opponent::ExpertView& view : views) {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(opponent::chooseExpertCell(view, strength, random, model).cell);
            milliseconds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    const auto at = [&](double fraction) {
        return milliseconds[std::min(milliseconds.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(milliseconds.size())))];
    };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = milliseconds.back();
    state.counters["moves"] = static_cast<double>(milliseconds.size());
}
BENCHMARK(expertMovePercentiles)
    ->ArgsProduct({{1, 2, 3, 4, 5}, {0}})
    ->Args({5, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The expert's move as the table makes it, a slice of expertStepsPerFrame steps a frame: the time of its
// longest slice, the most a frame waits for the computer, over every recorded board. Each iteration is one
// move and counts as its longest slice; the longest of all and the slices a move takes are counters. The
// first slice also sets the search up, as the frame that starts the move does. The second argument is the
// model, as for the percentiles.
void expertMoveLongestSlice(benchmark::State& state) {
    std::vector<opponent::ExpertView> views;
    for (const Stage stage : {early, middle, late}) {
        const std::vector<opponent::ExpertView> staged = expertViews(stage);
        views.insert(views.end(), staged.begin(), staged.end());
    }
    const auto strength = static_cast<std::int32_t>(state.range(0));
    const opponent::ExpertModel model = modelOf(state.range(1));
    engine::Random random(1);
    std::size_t next = 0;
    double longestMs = 0;
    double slices = 0;
    double moves = 0;
    for (auto _ : state) {
        double worstMs = 0;
        auto start = std::chrono::steady_clock::now();
        opponent::ExpertSearch search(views[next], strength, random, model);
        for (bool done = false; !done;) {
            done = search.step(opponent::expertStepsPerFrame);
            const auto end = std::chrono::steady_clock::now();
            worstMs = std::max(worstMs, std::chrono::duration<double, std::milli>(end - start).count());
            start = end;
            ++slices;
        }
        benchmark::DoNotOptimize(search.choice().cell);
        state.SetIterationTime(worstMs / 1000);
        longestMs = std::max(longestMs, worstMs);
        ++moves;
        next = (next + 1) % views.size();
    }
    state.counters["longest_slice_ms"] = longestMs;
    state.counters["slices_per_move"] = slices / moves;
}
BENCHMARK(expertMoveLongestSlice)->Args({5, 0})->Args({5, 1})->UseManualTime()->Unit(benchmark::kMillisecond);

// The hint the player asks for: the expert's choice at full strength and its line of explanation.
void hint(benchmark::State& state) {
    std::vector<opponent::ExpertView> views;
    for (const Stage stage : {early, middle, late}) {
        const std::vector<opponent::ExpertView> staged = expertViews(stage);
        views.insert(views.end(), staged.begin(), staged.end());
    }
    engine::Random random(1);
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(opponent::hintFor(views[next], random).text);
        next = (next + 1) % views.size();
    }
}
BENCHMARK(hint)->Unit(benchmark::kMillisecond);

}  // namespace
