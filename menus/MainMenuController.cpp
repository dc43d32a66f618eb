#include "menus/MainMenuController.h"

#include <algorithm>
#include <cmath>

#include "engine/App.h"
#include "engine/Node.h"
#include "engine/TextLabel.h"
#include "menus/OnlineMatchRecord.h"
#include "menus/PreferenceKeys.h"

namespace menus {

namespace {


void setText(engine::TextLabel* label, std::string text) {
    if (label != nullptr) label->text = std::move(text);
}

// Explicit rather than std::nearbyint, so the result cannot depend on a rounding mode set elsewhere.
double roundHalfToEven(double value) {
    const double below = std::floor(value);
    const double fraction = value - below;
    if (fraction < 0.5) return below;
    if (fraction > 0.5) return below + 1;
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1;
}

// One row of the statistics screen. Sums are 64-bit: stored values are not range-checked, and four of
// them must not overflow into a wrong total.
struct Row {
    std::int64_t wins = 0;
    std::int64_t games = 0;
    std::int64_t best = 0;
};

Row readRow(const engine::PreferenceStore& store, const std::string& winsKey, const std::string& gamesKey,
            const std::string& bestKey) {
    return Row{store.getInt(winsKey, 0), store.getInt(gamesKey, 0), store.getInt(bestKey, 0)};
}

void fillRow(const Row& row, engine::TextLabel* wins, engine::TextLabel* games, engine::TextLabel* percent,
             engine::TextLabel* best) {
    setText(wins, std::to_string(row.wins));
    setText(games, std::to_string(row.games));
    setText(percent, MainMenuController::percentText(row.wins, row.games));
    setText(best, std::to_string(row.best));
}

}  // namespace

std::string MainMenuController::percentText(std::int64_t wins, std::int64_t games) {
    if (games <= 0) return "0%";
    const double percent = static_cast<double>(wins) / static_cast<double>(games) * 100.0;
    return std::to_string(static_cast<std::int64_t>(roundHalfToEven(percent))) + "%";
}

void MainMenuController::onStart() {
    if (!menuScreen) return;
    app().setScreenSleepNever();
    // An online match this device left unfinished is a lost game, counted before the statistics are read.
    countAbandonedOnlineMatch(app());
    engine::setActiveIfPresent(newGameMenu, false);
    engine::setActiveIfPresent(gameSetupMenu, false);
}

// [Main menu]

void MainMenuController::playGame() {
    engine::setActiveIfPresent(mainMenu, false);
    engine::setActiveIfPresent(gameSetupMenu, false);
    engine::setActiveIfPresent(newGameMenu, true);
}

void MainMenuController::options() {}

void MainMenuController::howToPlay() { engine::setActiveIfPresent(howToPlayScreen, true); }

void MainMenuController::closeHowToPlay() { engine::setActiveIfPresent(howToPlayScreen, false); }

void MainMenuController::exitGame() { app().quit(); }

// [Statistics]

void MainMenuController::viewStats() {
    const engine::PreferenceStore& store = app().prefs();
    Row byDifficulty[prefs::difficultyCount];
    for (std::int32_t d = 0; d < prefs::difficultyCount; ++d)
        byDifficulty[d] = readRow(store, prefs::withDifficulty(prefs::singlePlayerWins, d),
                                  prefs::withDifficulty(prefs::singlePlayerTotalGames, d),
                                  prefs::withDifficulty(prefs::singlePlayerBestRoundScore, d));
    const Row online = readRow(store, std::string(prefs::onlineWins), std::string(prefs::onlineTotalGames),
                               std::string(prefs::onlineBestRoundScore));

    // Local games between two people are in no row, so the total is of the computer and online games only.
    Row total = online;
    for (const Row& row : byDifficulty) {
        total.wins += row.wins;
        total.games += row.games;
        total.best = std::max(total.best, row.best);
    }

    fillRow(total, totalWinsText, totalTotalText, totalPercentText, totalBestScoreText);
    fillRow(byDifficulty[0], easyWinsText, easyTotalText, easyPercentText, easyBestScoreText);
    fillRow(byDifficulty[1], normalWinsText, normalTotalText, normalPercentText, normalBestScoreText);
    fillRow(byDifficulty[2], hardWinsText, hardTotalText, hardPercentText, hardBestScoreText);
    fillRow(byDifficulty[3], expertWinsText, expertTotalText, expertPercentText, expertBestScoreText);
    fillRow(online, onlineWinsText, onlineTotalText, onlinePercentText, onlineBestScoreText);
    engine::setActiveIfPresent(statsScreen, true);
}

void MainMenuController::closeStats() { engine::setActiveIfPresent(statsScreen, false); }

void MainMenuController::showStatsResetConfirmation() { engine::setActiveIfPresent(statsResetConfirmPanel, true); }

void MainMenuController::resetStats() {
    // The lifetime game count stays: the review prompt's cadence runs on it.
    for (const std::string& key : prefs::statisticsKeys()) app().prefs().setInt(key, 0);
    engine::setActiveIfPresent(statsResetConfirmPanel, false);
    engine::setActiveIfPresent(statsScreen, false);
    viewStats();
}

void MainMenuController::cancelStatsReset() { engine::setActiveIfPresent(statsResetConfirmPanel, false); }

}  // namespace menus
