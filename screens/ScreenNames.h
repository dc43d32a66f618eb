/*
 * Holds the three screen names as shared compile-time string constants.
 */
#pragma once

namespace screens {

inline constexpr const char* menuScreen = "MainMenu";
inline constexpr const char* gameScreen = "AdPermScene";
inline constexpr const char* emptyScreen = "Empty";

}  // namespace screens
