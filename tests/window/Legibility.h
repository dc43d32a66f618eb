#pragma once
// Legibility: whether what a capture shows can be read, measured as a person's eye would find it: the
// contrast of writing against what it is written on, and writing that stays inside its own place.

#include <vector>

#include "Screenshot.h"

namespace test {

// The contrast ratio of two colours as the accessibility guidelines define it, from 1 (the same) to 21
// (black on white); 4.5 is their least for ordinary text.
double contrastRatio(Rgb a, Rgb b);

// The largest difference in one channel.
int distance(Rgb a, Rgb b);

// The colour of what is written in `r` on a ground of `ground`: of the pixels that plainly differ from the
// ground, one of the most different (a stroke's core, not its smoothed edge); the ground itself when less
// than a hundredth of `r` differs, as when the writing lies under a panel that all but hides it.
Rgb inkOf(const Image& shot, const Rect& r, Rgb ground);

// The pixels of `area` that plainly differ from `ground` and lie in none of `places` (each taken a pixel
// wider all round): writing that runs out of its place, or something drawn where nothing should be.
int strayPixels(const Image& shot, const Rect& area, Rgb ground, const std::vector<Rect>& places);

bool overlap(const Rect& a, const Rect& b);

}  // namespace test
