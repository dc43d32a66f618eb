#pragma once
// FrameClock: the times of the frame being run.

#include <cstdint>

namespace engine {

struct FrameClock {
    double deltaTime = 0;          // scaled seconds of the last frame
    double unscaledDeltaTime = 0;  // real seconds of the last frame
    double time = 0;               // scaled seconds since the device started
    double realTime = 0;           // real seconds since the device started
    double timeScale = 1;
    std::uint64_t frameCount = 0;  // frames begun so far; the first frame is 1
};

}  // namespace engine
