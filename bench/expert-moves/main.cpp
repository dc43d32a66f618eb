// pellandry-expert-moves: the expert's move (strength 5) on the boards the benchmarks use, timed without
// the benchmark library so that the same program runs natively and, built for the web, under node. The
// boards come from the seeded hard-against-hard matches 1 and 2, grouped as the benchmarks group them (by
// the cards on the board: early 1-8, middle 9-16, late 17-24). Prints each group's milliseconds per move.

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/Random.h"
#include "matches/MatchSimulation.h"
#include "opponent/Expert.h"

namespace {

constexpr std::array<const char*, 3> stageNames{"early", "middle", "late"};

std::array<std::vector<matches::RecordedChoice>, 3> recordedBoards() {
    std::array<std::vector<matches::RecordedChoice>, 3> byStage;
    for (std::uint64_t seed = 1; seed <= 2; ++seed) {
        matches::MatchSettings settings;
        settings.seed = seed;
        settings.onChoice = [&](const matches::RecordedChoice& choice) {
            int cards = 0;
            for (const std::string& code : choice.cells) cards += code.empty() ? 0 : 1;
            byStage[cards <= 8 ? 0 : cards <= 16 ? 1 : 2].push_back(choice);
        };
        matches::simulateMatch(settings);
    }
    return byStage;
}

}  // namespace

int main() {
    const auto byStage = recordedBoards();
    for (std::size_t stage = 0; stage < byStage.size(); ++stage) {
        std::vector<opponent::ExpertView> views;
        for (const matches::RecordedChoice& board : byStage[stage]) {
            std::array<const std::string*, 25> cells{};
            for (std::size_t cell = 0; cell < cells.size(); ++cell) cells[cell] = &board.cells[cell];
            views.push_back(*opponent::ExpertView::of(cells, board.card, &board.potentialRemainingCards,
                                                      board.playerNum, board.dealer));
        }
        engine::Random random(1);
        int moves = 0;
        int cells = 0;
        const auto start = std::chrono::steady_clock::now();
        auto elapsed = std::chrono::steady_clock::duration{};
        // At least two passes over the boards and a second of work, so that a slow clock does not matter.
        while (moves < 2 * static_cast<int>(views.size()) || elapsed < std::chrono::seconds(1)) {
            cells += opponent::chooseExpertCell(views[moves % views.size()], 5, random).cell;
            ++moves;
            elapsed = std::chrono::steady_clock::now() - start;
        }
        const double ms = std::chrono::duration<double, std::milli>(elapsed).count() / moves;
        std::printf("expert move, %s (%zu boards): %.2f ms (%d moves, cells %d)\n", stageNames[stage], views.size(),
                    ms, moves, cells);
    }
    return 0;
}
