/*
 * Judges writing in a capture by how far its pixels lie from a given ground colour. inkOf and
 * strayPixels share one threshold on distance, so changing it shifts both. Callers pass the ink to
 * contrastRatio; when inkOf hands back the ground itself, the ratio is 1 and a contrast check
 * fails.
 */
#include "Legibility.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace test {

namespace {

// Undoes the sRGB curve, giving 0 to 1; channels up to 10 (10 / 255 = 0.0392) take the straight
// part.
double linear(int channel) {
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(Rgb c) { return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b); }

// A distance of exactly 48 still counts as ground, 49 as writing.
constexpr int plainlyDifferent = 48;

bool inside(const Rect& r, int x, int y) {
    return x >= r.x - 1 && x < r.x + r.w + 1 && y >= r.y - 1 && y < r.y + r.h + 1;
}

}  // namespace

double contrastRatio(Rgb a, Rgb b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int distance(Rgb a, Rgb b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

Rgb inkOf(const Image& shot, const Rect& r, Rgb ground) {
    std::vector<Rgb> written;
    int all = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w); ++x) {
            ++all;
            if (const Rgb c = shot.at(x, y); distance(c, ground) > plainlyDifferent) written.push_back(c);
        }
    // Multiplied out to avoid rounding: of 250 pixels, 2 are too few (200 < 250), 3 suffice.
    if (written.size() * 100 < static_cast<std::size_t>(all)) return ground;
    // The tenth most different: a few odd pixels do not make the writing legible.
    const auto tenth = written.begin() + static_cast<std::ptrdiff_t>(written.size() / 10);
    // Partial ordering is enough: with 200 written pixels, index 20 gets the colour that 20 others
    // match or exceed in difference.
    std::nth_element(written.begin(), tenth, written.end(),
                     [&](Rgb a, Rgb b) { return distance(a, ground) > distance(b, ground); });
    return *tenth;
}

int strayPixels(const Image& shot, const Rect& area, Rgb ground, const std::vector<Rect>& places) {
    int stray = 0;
    for (int y = static_cast<int>(area.y); y < static_cast<int>(area.y + area.h); ++y)
        for (int x = static_cast<int>(area.x); x < static_cast<int>(area.x + area.w); ++x) {
            if (distance(shot.at(x, y), ground) <= plainlyDifferent) continue;
            if (std::none_of(places.begin(), places.end(), [&](const Rect& p) { return inside(p, x, y); })) ++stray;
        }
    return stray;
}

// Strict comparisons, so rectangles that merely share an edge do not overlap.
bool overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

}  // namespace test
