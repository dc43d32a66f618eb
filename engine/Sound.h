#pragma once
// Sound: the few sounds a device plays. A windowed backend makes them in code when its audio device
// opens; headless, or with no audio device, nothing is heard.

#include <cstdint>
#include <string_view>

namespace engine {

enum class Sound : std::uint8_t {
    cardPlaced,  // a soft tap: a card lands in a cell
    roundEnd,    // a short chord: the board is full and the round is scored
    gameEnd,     // a brighter, longer chord: a total has reached the winning score
};

inline constexpr std::string_view nameOf(Sound sound) {
    switch (sound) {
        case Sound::cardPlaced: return "cardPlaced";
        case Sound::roundEnd: return "roundEnd";
        case Sound::gameEnd: return "gameEnd";
    }
    return "unknown";
}

}  // namespace engine
