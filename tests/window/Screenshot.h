#pragma once
// Screenshots of the game window: read from xwd's dump format, saved as PNG for a person to look at, and
// measured the simple ways the window tests need (a colour, how much of a region is card-white).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace test {

using engine::Vec2;

struct Rect {
    float x = 0;  // left
    float y = 0;  // top
    float w = 0;
    float h = 0;
    // The middle part, `share` of the width and of the height.
    Rect inner(float share) const { return {x + w * (1 - share) / 2, y + h * (1 - share) / 2, w * share, h * share}; }
};

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // rows top to bottom, 3 bytes a pixel

    Rgb at(int x, int y) const;
    Rgb meanOf(const Rect& r) const;
    // The share of the pixels of `r` for which `test` holds.
    double shareOf(const Rect& r, const std::function<bool(Rgb)>& test) const;
    bool operator==(const Image&) const = default;
};

// Parses xwd's output (ZPixmap, 24 or 32 bits a pixel). Throws std::runtime_error on anything else.
Image readXwd(const std::string& dump);
void writePng(const Image& image, const std::filesystem::path& file);

bool isCardWhite(Rgb c);
bool isNear(Rgb c, Rgb expected, int tolerance);

}  // namespace test
