#pragma once
// `pellandry --bench-frames N`: the start-up and drawing figures of the game in a real window.

#include <chrono>

#include "apps/game/Options.h"

namespace game {

// Prints the time from `started` to the menu screen's first drawn frame and what the open menu costs
// (its cards falling) in a share of a core, then starts a local match for
// two people, places cards as taps would until the board is half full, and prints the mean and median
// time to draw one frame of it (and of a whole frame, update included) over `options.benchFrames` frames.
int runBench(const Options& options, std::chrono::steady_clock::time_point started);

}  // namespace game
