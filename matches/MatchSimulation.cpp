/*
 * Plays whole matches between two computer players on a headless device and adds up their results.
 * simulateMatch builds an App, has openMatch bring it to the game screen, puts a second computer
 * player beside the screen's own and steps frames round by round until the controller reports the
 * game over. When a choice callback is set, each player is wrapped so that the position is
 * reported before the choice is made. simulateMatches repeats this with a new seed per game; an
 * exception from one match ends the whole run without a summary.
 */
#include "matches/MatchSimulation.h"

#include <functional>
#include <optional>
#include <stdexcept>

#include "engine/App.h"
#include "engine/Button.h"
#include "engine/Random.h"
#include "engine/TextLabel.h"
#include "match/BoardSpace.h"
#include "match/ComputerOpponent.h"
#include "match/Game.h"
#include "menus/PreferenceKeys.h"
#include "net/Multiplayer.h"
#include "opponent/ComputerPlayer.h"
#include "records/MatchShelf.h"
#include "screens/Device.h"
#include "screens/ScreenNames.h"

namespace matches {

namespace {

// Frames a round may take before the match counts as stalled: the deal takes 25, each placement one or
// two more.
constexpr int maxFramesPerRound = 2000;

// Shows the choice to the recorder, then lets the player make it.
class RecordingOpponent final : public match::ComputerOpponent {
public:
    // Holds references only, the callback included, so the player, the game and the caller's
    // function must outlive this object.
    RecordingOpponent(match::ComputerOpponent& player, const match::Game& game,
                      const std::function<void(const RecordedChoice&)>& record)
        : player(player), game(game), record(record) {}

    std::int32_t getSpaceToPlay(const std::vector<engine::Node*>& boardSpaces, const std::string& card,
                                std::int32_t playerNum, std::int32_t dealer) override {
        RecordedChoice choice;
        for (const engine::Node* cell : boardSpaces) {
            // Each node must carry a BoardSpace, since the lookup is used unchecked; a null card
            // becomes an empty string, which keeps the later cells at their positions.
            const engine::Node* onCell = cell->getComponent<match::BoardSpace>()->card;
            choice.cells.push_back(onCell != nullptr ? onCell->name() : std::string());
        }
        choice.card = card;
        choice.playerNum = playerNum;
        choice.dealer = dealer;
        choice.potentialRemainingCards = game.potentialRemainingCards;
        record(choice);
        return player.getSpaceToPlay(boardSpaces, card, playerNum, dealer);
    }
    std::int32_t playingDifficulty() const override { return player.playingDifficulty(); }
    std::int32_t playingStrength() const override { return player.playingStrength(); }

private:
    match::ComputerOpponent& player;
    const match::Game& game;
    const std::function<void(const RecordedChoice&)>& record;
};

}  // namespace

// Offline mode is switched on before the room is created, and the room and the player count are
// set up before the game screen loads, so they are there when its components start. The returned
// controller lives in the app and must not be used after it.
match::Game& openMatch(engine::App& app) {
    screens::setUpDevice(app);
    app.prefs().setInt(menus::prefs::numPlayers, 1);
    net::Multiplayer& room = net::multiplayer(app);
    room.setOfflineMode(true);
    room.createRoom("");
    app.loadScreen(screens::gameScreen);
    auto* game = app.findFirstActive<match::Game>();
    if (game == nullptr) throw std::runtime_error("the game screen has no match controller");
    return *game;
}

MatchResult simulateMatch(const MatchSettings& settings) {
    engine::AppOptions options;
    options.seed = settings.seed;
    options.logToStandardError = false;
    engine::App app(options);
    match::Game* game = &openMatch(app);
    // The record begins at the first deal, frames from now.
    if (!settings.recordFolder.empty())
        app.provide<records::MatchShelf>(records::folderShelf(settings.recordFolder));
    // Looked up before a second ComputerPlayer joins the same node; afterwards a lookup by type
    // could not tell the two apart.
    auto* player2 = game->node().getComponent<opponent::ComputerPlayer>();
    if (player2 == nullptr) throw std::runtime_error("the game screen has no computer player");
    auto& player1 = game->node().addComponent<opponent::ComputerPlayer>();
    game->player1Computer = true;
    game->player1ComputerPlayer = &player1;

    // Every component starts in the first frame, and the deal takes many more, so no choice comes before
    // the levels are set.
    app.step(settings.frameSeconds);
    // Set after that first frame, so a value that a component gives itself at its start cannot
    // replace these.
    player1.difficulty = settings.player1Difficulty;
    player2->difficulty = settings.player2Difficulty;
    player1.expertStrength = settings.expertStrength;
    player2->expertStrength = settings.player2ExpertStrength.value_or(settings.expertStrength);
    player1.expertModel = settings.player1ExpertModel;
    player2->expertModel = settings.player2ExpertModel;
    // Declared outside the if because the controller keeps plain pointers to them for the rest of
    // the match; they stay empty when no callback is set.
    std::optional<RecordingOpponent> record1;
    std::optional<RecordingOpponent> record2;
    if (settings.onChoice) {
        record1.emplace(player1, *game, settings.onChoice);
        record2.emplace(*player2, *game, settings.onChoice);
        game->player1ComputerPlayer = &*record1;
        game->computerPlayer = &*record2;
    }

    MatchResult result;
    for (;;) {
        // The limit applies to one round, not to the match. The next round has to hide the summary
        // again, because one still active from the round before would meet this condition with the
        // old scores.
        const bool roundDone = app.stepUntil([&] { return game->scoringSummary->activeSelf(); },
                                             settings.frameSeconds, maxFramesPerRound);
        if (!roundDone) throw std::runtime_error("a round of the simulated match did not complete");
        // Read before the game-over check, so the last round is counted too; both lists grow
        // together, which lets rounds() count by player 1's alone.
        result.player1RoundScores.push_back(match::scoreOf(game->player1RoundScore));
        result.player2RoundScores.push_back(match::scoreOf(game->player2RoundScore));
        if (game->gameOverTrigged) break;
        engine::Node* next = app.findNode("NextRoundBtn");
        auto* button = next != nullptr ? next->getComponent<engine::Button>() : nullptr;
        if (button == nullptr || !button->click()) throw std::runtime_error("the next round cannot be started");
    }
    result.player1Total = match::scoreOf(game->player1Score);
    result.player2Total = match::scoreOf(game->player2Score);
    result.frames = app.clock().frameCount;
    return result;
}

SimulationSummary simulateMatches(int games, std::int32_t player1Difficulty, std::int32_t player2Difficulty,
                                  std::uint64_t seed, const std::function<void(int done)>& progress,
                                  std::int32_t expertStrength, const std::filesystem::path& recordFolder) {
    return simulateMatches(games, PlayerLevel{player1Difficulty}, PlayerLevel{player2Difficulty}, seed, progress,
                           expertStrength, expertStrength, recordFolder);
}

SimulationSummary simulateMatches(int games, PlayerLevel player1, PlayerLevel player2, std::uint64_t seed,
                                  const std::function<void(int done)>& progress, std::int32_t expertStrength,
                                  std::int32_t player2ExpertStrength, const std::filesystem::path& recordFolder) {
    SimulationSummary summary;
    engine::Random seeds(seed);
    long long rounds = 0;
    long long player1Points = 0;
    long long player2Points = 0;
    for (int game = 0; game < games; ++game) {
        MatchSettings settings;
        settings.player1Difficulty = player1.difficulty;
        settings.player2Difficulty = player2.difficulty;
        settings.player1ExpertModel = player1.expertModel;
        settings.player2ExpertModel = player2.expertModel;
        // One draw per game, in order, so the same seed gives the same matches and a longer run
        // begins with those of a shorter one.
        settings.seed = seeds.nextSeed();
        settings.expertStrength = expertStrength;
        settings.recordFolder = recordFolder;
        settings.player2ExpertStrength = player2ExpertStrength;
        const MatchResult match = simulateMatch(settings);
        ++summary.games;
        switch (match.winner()) {
            case 1: ++summary.player1Wins; break;
            case 2: ++summary.player2Wins; break;
            default: ++summary.ties; break;
        }
        rounds += match.rounds();
        for (const std::int32_t points : match.player1RoundScores) player1Points += points;
        for (const std::int32_t points : match.player2RoundScores) player2Points += points;
        if (progress) progress(game + 1);
    }
    if (rounds > 0) {
        // Each round weighs alike, not each match: 121 points in 8 rounds and 95 in 10 give 216 /
        // 18 = 12, while meanRounds is 18 / 2 = 9. With no games played the means stay 0.
        summary.player1MeanRoundScore = static_cast<double>(player1Points) / static_cast<double>(rounds);
        summary.player2MeanRoundScore = static_cast<double>(player2Points) / static_cast<double>(rounds);
    }
    if (summary.games > 0) summary.meanRounds = static_cast<double>(rounds) / summary.games;
    return summary;
}

}  // namespace matches
