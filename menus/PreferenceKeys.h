#pragma once
// Every key the game keeps in the preference store, with its default, in one table. Readers use these
// names and defaults, never their own literals.
//
// The difficulty keys take the digit of the difficulty (0 easy, 1 normal, 2 hard, 3 expert) appended with no
// separator: singlePlayerWins0 .. singlePlayerWins3, and likewise for the other two.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/PreferenceKeys.h"

namespace menus::prefs {

// [Setup]
inline constexpr std::string_view numPlayers = "numPlayers";                  // = 0 // 1 against the computer, 2 two people
inline constexpr std::string_view player1Name = "player1Name";                // = "" // also this device's online name
inline constexpr std::string_view player2Name = "player2Name";                // = ""
inline constexpr std::string_view computerDifficulty = "computerDifficulty";  // = 1 for setup, the opponent and analytics; 0 for statistics

inline constexpr std::int32_t difficultyDefaultForSetup = 1;
inline constexpr std::int32_t difficultyDefaultForStatistics = 0;
// The expert's strength, 1 to 5, used when computerDifficulty is 3 (expert); each step down quarters its work.
inline constexpr std::string_view expertStrength = "expertStrength";  // = 5
inline constexpr std::int32_t expertStrengthDefault = 5;

// [Statistics] the fifteen keys that the statistics screen shows and resets, each default 0
inline constexpr std::string_view singlePlayerWins = "singlePlayerWins";                      // + d
inline constexpr std::string_view singlePlayerTotalGames = "singlePlayerTotalGames";          // + d
inline constexpr std::string_view singlePlayerBestRoundScore = "singlePlayerBestRoundScore";  // + d
inline constexpr std::string_view onlineWins = "onlineWins";
inline constexpr std::string_view onlineTotalGames = "onlineTotalGames";
inline constexpr std::string_view onlineBestRoundScore = "onlineBestRoundScore";

// [Lifetime] finished games of every mode; never reset (the review prompt counts on it, so the key is the
// services' own)
inline constexpr std::string_view totalGameCount = services::prefs::totalGameCount;  // = 0

// [Online matches] the room of an online match that this device started and that has not been settled
// (finished, won by a claim, or given up by the opponent); "" when none. Found at the menu screen's start,
// it counts as a lost game: this device left it, or dropped and never came back.
inline constexpr std::string_view onlineMatchInProgress = "onlineMatchInProgress";  // = ""

// [Settings] of the menu screen, 0 or 1; anything but 1 counts as off
inline constexpr std::string_view fourColourDeck = "fourColourDeck";  // = 0 // 1: diamonds blue and clubs green
inline constexpr std::string_view soundMuted = "soundMuted";          // = 0 // 1: no sound is played

inline std::string withDifficulty(std::string_view key, std::int32_t difficulty) {
    return std::string(key) + std::to_string(difficulty);
}

inline constexpr std::int32_t difficultyCount = 4;  // easy, normal, hard, expert

// The fifteen statistics keys, in the order a reset writes them.
inline std::array<std::string, 15> statisticsKeys() {
    std::array<std::string, 15> keys;
    std::size_t i = 0;
    for (std::int32_t d = 0; d < difficultyCount; ++d) {
        keys[i++] = withDifficulty(singlePlayerWins, d);
        keys[i++] = withDifficulty(singlePlayerTotalGames, d);
        keys[i++] = withDifficulty(singlePlayerBestRoundScore, d);
    }
    keys[i++] = std::string(onlineWins);
    keys[i++] = std::string(onlineTotalGames);
    keys[i++] = std::string(onlineBestRoundScore);
    return keys;
}

}  // namespace menus::prefs
