// simulate: whole matches to 121 between two computer players, headless through the real match, with the
// wins, ties, mean round scores and mean length. A seeded run is a signature of the game's behaviour: the
// same seed gives the same figures.

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "apps/cli/Command.h"
#include "apps/cli/Numbers.h"
#include "engine/Random.h"
#include "matches/MatchSimulation.h"

namespace cli {
namespace {

// The seed stays text so that "not given" can be told from 0, which is a valid seed. The strengths
// are numbers, as 0 lies outside their range of 1 to 5 and can stand for "not given".
struct SimulateOptions {
    int games = 0;
    std::string player1;
    std::string player2;
    std::string seed;  // empty: drawn from the entropy source
    std::int32_t expertStrength = 5;
    std::int32_t player2ExpertStrength = 0;  // 0: as --expert-strength
    bool json = false;
    std::string recordFolder;
};

// "expert-classic" is the expert before its match odds and exact endgame, kept to measure today's against;
// the game's menus never offer it.
const std::map<std::string, matches::PlayerLevel>& levels() {
    using opponent::ExpertModel;
    // Built once, at the first call. The two expert entries share the level 3 and differ only in
    // their model. The names must match the isLevel list in addSimulateCommand: simulate looks
    // them up with at(), which throws for a name that passes the option's check but is absent
    // here.
    static const std::map<std::string, matches::PlayerLevel> byName{
        {"easy", {0}},
        {"normal", {1}},
        {"hard", {2}},
        {"expert", {3, ExpertModel::current}},
        {"expert-classic", {3, ExpertModel::classic}},
    };
    return byName;
}

// Rounds to three decimals, so 8.5 gives "8.500". Text and JSON output both use it, which lets two
// runs be compared as plain text.
std::string decimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

int simulate(const SimulateOptions& options) {
    const bool seeded = !options.seed.empty();
    // The dereference relies on the transform of --seed, which has checked the text during
    // parsing. Without a seed one number is drawn here and kept, so that the run can name it at
    // the end.
    const std::uint64_t seed = seeded ? *parseDecimal(options.seed) : engine::Random::fromEntropy().nextSeed();
    using Clock = std::chrono::steady_clock;
    auto lastReport = Clock::now();
    const auto progress = [&](int done) {
        // Reports at most once a second and not for the last match, whose results follow at once.
        // Because lastReport begins at the start of the run, one that takes less than a second
        // reports nothing. The lines go to stderr, leaving stdout to the results.
        if (done == options.games || Clock::now() - lastReport < std::chrono::seconds(1)) return;
        lastReport = Clock::now();
        std::cerr << "pellandry-cli simulate: " << done << "/" << options.games << " matches\n";
    };
    // Player 2 falls back on the common strength: --expert-strength 3 alone gives both players 3,
    // and adding --p2-expert-strength 5 gives player 1 a 3 and player 2 a 5.
    const matches::SimulationSummary summary = matches::simulateMatches(
        options.games, levels().at(options.player1), levels().at(options.player2), seed, progress,
        options.expertStrength,
        options.player2ExpertStrength > 0 ? options.player2ExpertStrength : options.expertStrength,
        options.recordFolder);

    // The object can be put together by hand because its values are all numbers and need no
    // escaping.
    if (options.json) {
        std::cout << "{\"games\":" << summary.games << ",\"p1Wins\":" << summary.player1Wins
                  << ",\"p2Wins\":" << summary.player2Wins << ",\"ties\":" << summary.ties
                  << ",\"p1MeanRoundScore\":" << decimal(summary.player1MeanRoundScore)
                  << ",\"p2MeanRoundScore\":" << decimal(summary.player2MeanRoundScore)
                  << ",\"meanRounds\":" << decimal(summary.meanRounds) << "}\n";
        return 0;
    }
    std::cout << "games: " << summary.games << "\n"
              << "player 1 (" << options.player1 << ") wins: " << summary.player1Wins << "\n"
              << "player 2 (" << options.player2 << ") wins: " << summary.player2Wins << "\n"
              << "ties: " << summary.ties << "\n"
              << "player 1 mean round score: " << decimal(summary.player1MeanRoundScore) << "\n"
              << "player 2 mean round score: " << decimal(summary.player2MeanRoundScore) << "\n"
              << "mean rounds: " << decimal(summary.meanRounds) << "\n";
    // Without this line a run on a drawn seed could not be repeated; a seed given with --seed is
    // already known to the caller.
    if (!seeded) std::cout << "seed: " << seed << "\n";
    return 0;
}

}  // namespace

Command addSimulateCommand(CLI::App& parent) {
    CLI::App* app = parent.add_subcommand("simulate", "Play whole matches between two computer players, headless");
    app->footer("Each match runs through the real match controller and game screen with a manual clock. Without --seed "
                "the seed is drawn from the entropy source and printed (text output only).");
    const auto options = std::make_shared<SimulateOptions>();
    // The upper limit also keeps the count within a 32-bit int, the type of games.
    app->add_option("--games", options->games, "How many matches to play")->required()->transform(decimalIn(1, 1000000000));
    // This list and the keys of levels() have to change together.
    const CLI::IsMember isLevel({"easy", "normal", "hard", "expert", "expert-classic"});
    app->add_option("--p1", options->player1,
                    "Player 1's level: easy, normal, hard, expert or expert-classic (the expert before its match odds "
                    "and exact endgame, to measure today's against)")
        ->required()
        ->check(isLevel);
    app->add_option("--p2", options->player2, "Player 2's level, as --p1")->required()->check(isLevel);
    // Bound to a string, the option would be listed in the help as taking text; the type name says
    // that a number is wanted.
    app->add_option("--seed", options->seed, "Seed of the run, 0 to 2^64-1: the same seed gives the same figures")
        ->transform(decimalIn(0, UINT64_MAX))
        ->type_name("UINT64");
    app->add_option("--expert-strength", options->expertStrength,
                    "The strength of an expert player, 1 to 5 (each step down quarters its work)")
        ->transform(decimalIn(1, 5));
    app->add_option("--record", options->recordFolder,
                    "Keep a record of each match in this folder, one file a match (docs/match-record.md)")
        ->type_name("DIR");
    // As the range starts at 1, the default of 0 cannot be typed and so can only mean that the
    // option was left out.
    app->add_option("--p2-expert-strength", options->player2ExpertStrength,
                    "Player 2's expert strength when it differs from --expert-strength, 1 to 5")
        ->transform(decimalIn(1, 5));
    app->add_flag("--json", options->json,
                  "Print one object with games, p1Wins, p2Wins, ties, p1MeanRoundScore, p2MeanRoundScore, meanRounds");
    return {app, [options]() -> int { return simulate(*options); }};
}

}  // namespace cli
