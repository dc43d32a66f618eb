// Whole hard-against-hard matches to 121, headless through the real match controller and game screen with
// a manual clock: the cost of one `pellandry-cli simulate` game. Each iteration plays the next of 16 seeds.
//
// The same matches with a computer player that thinks not at all (the first empty cell) cost the engine
// and the match controller alone: the frame loop, the lookups, the hit tests and the card moves.

#include <benchmark/benchmark.h>

#include <stdexcept>

#include "engine/App.h"
#include "engine/Button.h"
#include "match/BoardSpace.h"
#include "match/ComputerOpponent.h"
#include "match/Game.h"
#include "matches/MatchSimulation.h"

namespace {

void hardAgainstHardMatch(benchmark::State& state) {
    std::uint64_t seed = 0;
    std::int64_t rounds = 0;
    std::uint64_t frames = 0;
    for (auto _ : state) {
        matches::MatchSettings settings;
        settings.seed = 1 + seed;
        const matches::MatchResult match = matches::simulateMatch(settings);
        rounds += match.rounds();
        frames += match.frames;
        seed = (seed + 1) % 16;
    }
    state.counters["rounds"] = benchmark::Counter(static_cast<double>(rounds), benchmark::Counter::kAvgIterations);
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(hardAgainstHardMatch)->Unit(benchmark::kMillisecond);

class FirstEmptyCell final : public match::ComputerOpponent {
public:
    std::int32_t getSpaceToPlay(const std::vector<engine::Node*>& boardSpaces, const std::string&, std::int32_t,
                                std::int32_t) override {
        for (std::size_t cell = 0; cell < boardSpaces.size(); ++cell)
            if (boardSpaces[cell]->getComponent<match::BoardSpace>()->card == nullptr) return static_cast<std::int32_t>(cell);
        return 0;
    }
};

// One match as `pellandry-cli simulate` plays it (frames of a second), both seats taken by FirstEmptyCell;
// returns the frames it took.
std::uint64_t playWithoutThinking(std::uint64_t seed, std::int64_t& rounds) {
    engine::AppOptions options;
    options.seed = seed;
    options.logToStandardError = false;
    engine::App app(options);
    match::Game* game = &matches::openMatch(app);
    FirstEmptyCell player;
    game->player1Computer = true;
    game->player1ComputerPlayer = &player;
    app.step(1.0);
    game->computerPlayer = &player;
    for (;;) {
        if (!app.stepUntil([&] { return game->scoringSummary->activeSelf(); }, 1.0, 2000))
            throw std::runtime_error("a round did not complete");
        ++rounds;
        if (game->gameOverTrigged) break;
        engine::Node* next = app.findNode("NextRoundBtn");
        auto* button = next != nullptr ? next->getComponent<engine::Button>() : nullptr;
        if (button == nullptr || !button->click()) throw std::runtime_error("the next round cannot be started");
    }
    return app.clock().frameCount;
}

void firstEmptyCellMatch(benchmark::State& state) {
    std::uint64_t seed = 0;
    std::int64_t rounds = 0;
    std::uint64_t frames = 0;
    for (auto _ : state) {
        frames += playWithoutThinking(1 + seed, rounds);
        seed = (seed + 1) % 16;
    }
    state.counters["rounds"] = benchmark::Counter(static_cast<double>(rounds), benchmark::Counter::kAvgIterations);
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    state.counters["perFrame"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate |
                                                                                     benchmark::Counter::kInvert);
}
BENCHMARK(firstEmptyCellMatch)->Unit(benchmark::kMillisecond);

}  // namespace
