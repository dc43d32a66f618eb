#pragma once
// SoundSamples: the game's sounds made from arithmetic alone, so that no sound file is needed.
//
//   cardPlaced  a soft tap, under a tenth of a second: filtered noise over a low, falling tone
//   roundEnd    a short C major chord, its notes strummed upwards, dying away in under a second
//   gameEnd     the same chord with the octave on top, strummed slower and held longer
//
// Each starts and ends at silence (no click) and peaks well below full scale, so that two sounds mixed
// together still fit.

#include <vector>

#include "engine/Sound.h"

namespace engine::sdl {

// Mono samples in -1..1, `sampleRate` a second; the same every time.
std::vector<float> synthesise(Sound sound, int sampleRate);

}  // namespace engine::sdl
