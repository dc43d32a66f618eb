#pragma once
// MatchSimulation: whole matches to 121 between two computer players, played headless through the real
// game screen and match controller, on a manual clock. The command line, the benchmarks and the tests use
// it; a match is a whole device, so it stands above the screens.
//
// One match is one device (an App with preferences in memory and no log on standard error) seeded from
// the match's seed, so the same seed replays the same match. Player 2 is the screen's own computer
// player; player 1 is a second one put beside it for the tool, before the first frame.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "opponent/Expert.h"

namespace engine {
class App;
}
namespace match {
class Game;
}

namespace matches {

// One choice as the computer saw it, for the benchmarks' boards.
struct RecordedChoice {
    std::vector<std::string> cells;  // 25 codes, "" for an empty cell
    std::string card;
    std::int32_t playerNum = 0;
    std::int32_t dealer = 0;
    std::vector<std::string> potentialRemainingCards;
};

struct MatchSettings {
    std::int32_t player1Difficulty = 2;
    std::int32_t player2Difficulty = 2;
    std::uint64_t seed = 1;
    std::int32_t expertStrength = 5;  // of either player at level 3
    std::optional<std::int32_t> player2ExpertStrength;  // player 2's when it differs
    opponent::ExpertModel player1ExpertModel = opponent::ExpertModel::current;  // at level 3
    opponent::ExpertModel player2ExpertModel = opponent::ExpertModel::current;
    double frameSeconds = 1.0;  // large: a card crosses the table in one frame
    std::function<void(const RecordedChoice&)> onChoice;  // when set, sees every choice before it is made
    std::filesystem::path recordFolder;  // = none // where the match's record is kept (records/MatchShelf.h)
};

struct MatchResult {
    std::int32_t player1Total = 0;
    std::int32_t player2Total = 0;
    std::vector<std::int32_t> player1RoundScores;  // one per round played
    std::vector<std::int32_t> player2RoundScores;
    std::uint64_t frames = 0;

    int rounds() const { return static_cast<int>(player1RoundScores.size()); }
    // 1 or 2, or 0 for a tie.
    int winner() const { return player1Total > player2Total ? 1 : player2Total > player1Total ? 2 : 0; }
};

// Throws std::runtime_error if the match stalls (a round that never completes).
MatchResult simulateMatch(const MatchSettings& settings);

// How every simulated match opens on its new device: one player, offline, on the game screen. The match
// controller found there; throws std::runtime_error when there is none.
match::Game& openMatch(engine::App& app);

struct SimulationSummary {
    int games = 0;
    int player1Wins = 0;
    int player2Wins = 0;
    int ties = 0;
    double player1MeanRoundScore = 0;
    double player2MeanRoundScore = 0;
    double meanRounds = 0;
};

// A level as the command line names it: easy, normal, hard, expert, or the classic expert that today's
// is measured against (a tool's level only, never on the menus).
struct PlayerLevel {
    std::int32_t difficulty = 2;
    opponent::ExpertModel expertModel = opponent::ExpertModel::current;
};

// `games` matches, each seeded with the next seed drawn from a generator seeded with `seed`. `progress`,
// when set, is told after each match how many are done.
SimulationSummary simulateMatches(int games, std::int32_t player1Difficulty, std::int32_t player2Difficulty,
                                  std::uint64_t seed, const std::function<void(int done)>& progress = {},
                                  std::int32_t expertStrength = 5, const std::filesystem::path& recordFolder = {});
// `recordFolder`: where each match's record is kept (none: nowhere).
SimulationSummary simulateMatches(int games, PlayerLevel player1, PlayerLevel player2, std::uint64_t seed,
                                  const std::function<void(int done)>& progress, std::int32_t expertStrength,
                                  std::int32_t player2ExpertStrength, const std::filesystem::path& recordFolder = {});

}  // namespace matches
