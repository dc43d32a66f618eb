// Round scoring, the end of the game, and the statistics and analytics that a match records.

#include <charconv>
#include <exception>

#include "cards/Scoring.h"
#include "engine/App.h"
#include "engine/Node.h"
#include "engine/TextLabel.h"
#include "match/BoardSpace.h"
#include "match/Game.h"
#include "menus/OnlineMatchRecord.h"
#include "menus/PreferenceKeys.h"
#include "net/Multiplayer.h"
#include "services/Analytics.h"
#include "services/ReviewRequest.h"

namespace match {

namespace {

void setNumber(engine::TextLabel* label, std::int32_t value) {
    if (label != nullptr) label->text = std::to_string(value);
}

}  // namespace

// The score labels hold the running totals, so this reads them back. A missing label or text that
// does not start with a number counts as 0.
std::int32_t scoreOf(const engine::TextLabel* label) {
    if (label == nullptr) return 0;
    std::int32_t value = 0;
    const std::string& text = label->text;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} ? value : 0;
}

// Player 1 scores the five rows and player 2 the five columns, and the round's dealer adds the
// crib. Call it once a round: the new totals are written into the labels they are built from, so a
// second call would add the round again.
void Game::calculateScore() {
    const auto handPoints = [this](const int (&cells)[5]) {
        std::vector<std::string> hand;
        // Empty cells are left out, so a hand may have fewer than five cards.
        for (const int cell : cells)
            if (engine::Node* card = cardOnCell(cell)) hand.push_back(card->name());
        return cards::Scoring::calculateHand(hand).getTotalScore();
    };
    const auto linePoints = [&](int line, bool rows) {
        int cells[5];
        for (int i = 0; i < 5; ++i) cells[i] = rows ? 5 * line + i : line + 5 * i;
        return handPoints(cells);
    };
    const int cribPoints = handPoints(cribCells);

    std::int32_t round1 = 0;
    for (int row = 0; row < 5; ++row) round1 += linePoints(row, true);
    if (roundDealer == 1) round1 += cribPoints;
    // The old total must be read before setNumber overwrites player1Score below.
    const std::int32_t total1 = round1 + scoreOf(player1Score);
    setNumber(player1RoundScore, round1);
    setNumber(player1TotalScore, total1);
    setNumber(player1Score, total1);
    updateBestRoundScoreStats(round1, 1);

    std::int32_t round2 = 0;
    for (int column = 0; column < 5; ++column) round2 += linePoints(column, false);
    if (roundDealer == 2) round2 += cribPoints;
    const std::int32_t total2 = round2 + scoreOf(player2Score);
    setNumber(player2RoundScore, round2);
    setNumber(player2TotalScore, total2);
    setNumber(player2Score, total2);
    updateBestRoundScoreStats(round2, 2);
    // The record comes last because it needs both totals to tell whether the match is over and who
    // won.
    recordRoundEnd(round1, round2, total1, total2);
}

// Answers 0 while both totals are below WINNING_SCORE, then 1 or 2 for the winner and 3 for a
// draw. It may be asked repeatedly: gameOverTrigged lets the statistics, review request and
// analytics run only once. A match decided by a claim has raised that flag already, so nothing is
// counted here.
std::int32_t Game::isGameOver() {
    const std::int32_t p1 = scoreOf(player1Score);
    const std::int32_t p2 = scoreOf(player2Score);
    if (p1 < WINNING_SCORE && p2 < WINNING_SCORE) return 0;
    if (!gameOverTrigged) {
        gameOverTrigged = true;
        setStats(p1, p2, player2Computer);
        // A review request that throws is only logged, so the analytics event and the result still
        // follow.
        try {
            if (reviewRequest != nullptr) reviewRequest->RequestReviewFlow();
        } catch (const std::exception& error) {
            app().log().line(std::string("ERROR REQUESTING REVIEW: ") + error.what());
        }
        services::analytics(app()).gameOver();
    }
    if (p1 > p2) return 1;
    if (p2 > p1) return 2;
    return 3;
}

void Game::setStats(std::int32_t player1Total, std::int32_t player2Total, bool againstComputer) {
    engine::PreferenceStore& prefs = app().prefs();
    // Returns the new count, so that the callers can log it without reading the store again.
    const auto increment = [&](std::string_view key) {
        const std::int32_t value = prefs.getInt(key) + 1;
        prefs.setInt(key, value);
        return value;
    };
    const std::int32_t difficulty =
        prefs.getInt(menus::prefs::computerDifficulty, menus::prefs::difficultyDefaultForStatistics);

    app().log().line("Total games played: " + std::to_string(increment(menus::prefs::totalGameCount)));
    // A draw online adds a game but no win, since neither comparison is true. The host compares as
    // player 1 and the guest as player 2.
    if (isOnline()) {
        menus::settleOnlineMatch(app());
        increment(menus::prefs::onlineTotalGames);
        const bool won = isHost() ? player1Total > player2Total : player2Total > player1Total;
        if (won) increment(menus::prefs::onlineWins);
    } else if (againstComputer) {
        // Games and wins against the computer are counted separately for each difficulty. A local
        // match between two people reaches neither branch and adds only to the total count.
        const std::int32_t games = increment(menus::prefs::withDifficulty(menus::prefs::singlePlayerTotalGames, difficulty));
        app().log().line("Single player total games played: " + std::to_string(games));
        if (player1Total > player2Total) {
            const std::int32_t wins = increment(menus::prefs::withDifficulty(menus::prefs::singlePlayerWins, difficulty));
            app().log().line("Single player games won: " + std::to_string(wins));
        }
    }
}

// Only a score made by this device's player can become a best: player 1 against the computer, or
// the own seat online. Other scores, such as the computer's or the remote player's, return without
// touching the store.
void Game::updateBestRoundScoreStats(std::int32_t roundScore, std::int32_t playerNum) {
    engine::PreferenceStore& prefs = app().prefs();
    std::string key;
    if (player2Computer && playerNum == 1) {
        const std::int32_t difficulty =
            prefs.getInt(menus::prefs::computerDifficulty, menus::prefs::difficultyDefaultForStatistics);
        key = menus::prefs::withDifficulty(menus::prefs::singlePlayerBestRoundScore, difficulty);
    } else if (isOnline() && playerNum == (isHost() ? 1 : 2)) {
        key = std::string(menus::prefs::onlineBestRoundScore);
    } else {
        return;
    }
    // An equal score writes nothing; with a best of 40, only 41 or more replaces it.
    if (roundScore > prefs.getInt(key)) prefs.setInt(key, roundScore);
}

void Game::sendGameStartAnalyticsEvent() {
    const engine::PreferenceStore& prefs = app().prefs();
    const std::int32_t players = prefs.getInt(menus::prefs::numPlayers);
    services::GameStartParameters parameters;
    // Any player count other than 1 is reported with difficulty -1, as no computer level applies.
    parameters.difficulty =
        players == 1 ? prefs.getInt(menus::prefs::computerDifficulty, menus::prefs::difficultyDefaultForSetup) : -1;
    parameters.numPlayers = players;
    parameters.online = isOnline();
    parameters.platform = app().platformName();
    services::analytics(app()).gameStart(parameters);
}

}  // namespace match
