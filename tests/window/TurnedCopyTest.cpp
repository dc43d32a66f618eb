// The turned copies that the window samples itself (the falling cards), against the filtering they stand
// for worked out plainly in floating point: the four nearest texels weighted by distance and by their
// alpha, tinted, over what lies below.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <sstream>
#include <string>

#include "engine/sdl/TurnedCopy.h"

namespace {

using engine::sdl::TurnedCopy;

// Lets unique_ptr hand each surface back to SDL when it leaves scope, so a case that ends early
// still frees its surfaces.
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// The pitch counts bytes, so the row is found on a byte pointer before the cast to 32-bit pixels.
// Nothing checks the bounds: x and y must lie inside the surface.
std::uint32_t& pixel(SDL_Surface& s, int x, int y) {
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s.pixels) + y * s.pitch)[x];
}

// Outside the picture this gives 0, a clear texel, so a sample straddling the border fades out
// instead of repeating the edge.
std::uint32_t texel(const SDL_Surface& s, int x, int y) {
    if (x < 0 || y < 0 || x >= s.w || y >= s.h) return 0;
    return reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s.pixels) + y * s.pitch)[x];
}

// In ARGB8888 alpha sits at shift 24; the callers' 16 - 8 * i gives red, green and blue for i = 0,
// 1, 2.
int channelOf(std::uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

// A picture with every kind of patch the sampler tells apart: blocks of one opaque colour (the paper),
// opaque texels that differ (the edges of the pips), and translucent or clear ones (the corners).
Surface patchwork(int w, int h) {
    Surface s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    std::mt19937 draw(11);
    std::uniform_int_distribution<std::uint32_t> any(0, 0xFFFFFFFF);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Seven blocks fit across a width of 40, so each block gets its own number; beyond 42
            // pixels numbers would repeat.
            const int block = x / 6 + 7 * (y / 6);
            switch ((x / 6 + y / 6) % 3) {
                // The product wraps at 32 bits and the shift clears its top byte, leaving the
                // alpha at 255.
                case 0: pixel(*s, x, y) = 0xFF000000u | static_cast<std::uint32_t>(block * 2654435761u >> 8); break;
                case 1: pixel(*s, x, y) = 0xFF000000u | any(draw); break;
                default: pixel(*s, x, y) = any(draw) % 3 == 0 ? 0 : any(draw); break;
            }
        }
    return s;
}

// What the copy should leave at pixel (x, y) over `under`, channel by channel, from 0 to 255.
std::array<double, 3> expected(const SDL_Surface& source, const TurnedCopy& copy, int x, int y, std::uint32_t under) {
    const double radians = copy.angle * std::numbers::pi / 180;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    // Pixel centres lie at halves, and the pivot is measured from the rectangle's corner in target
    // pixels.
    const double dx = x + 0.5 - (copy.rect.x + copy.pivot.x);
    const double dy = y + 0.5 - (copy.rect.y + copy.pivot.y);
    // Turns the offset back by the angle, then scales it to the source. In the quarter-turn case
    // pixel (55, 53) has dx = dy = 0.5, giving u = 20 and v = 27: exactly one texel.
    const double u = (dx * c + dy * s + copy.pivot.x) * source.w / copy.rect.w - 0.5;
    const double v = (-dx * s + dy * c + copy.pivot.y) * source.h / copy.rect.h - 0.5;
    // floor, not a bare cast: u = -0.3 must give texel -1 with fraction 0.7, where a cast would
    // give 0 and a negative weight.
    const int tu = static_cast<int>(std::floor(u));
    const int tv = static_cast<int>(std::floor(v));
    const double fu = u - tu;
    const double fv = v - tv;
    double alpha = 0;
    std::array<double, 3> premultiplied{};
    const int at[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const double weights[4] = {(1 - fu) * (1 - fv), fu * (1 - fv), (1 - fu) * fv, fu * fv};
    for (int k = 0; k < 4; ++k) {
        const std::uint32_t t = texel(source, tu + at[k][0], tv + at[k][1]);
        // Weighting colour by alpha keeps the hidden colour of a clear texel from bleeding into
        // its neighbours.
        const double a = weights[k] * channelOf(t, 24) / 255;
        alpha += a;
        for (int i = 0; i < 3; ++i) premultiplied[i] += a * channelOf(t, 16 - 8 * i);
    }
    const double opacity = copy.colour.a / 255.0;
    const double tint[3] = {copy.colour.r / 255.0, copy.colour.g / 255.0, copy.colour.b / 255.0};
    std::array<double, 3> out{};
    for (int i = 0; i < 3; ++i)
        out[i] = std::min(255.0, premultiplied[i] * tint[i] * opacity + channelOf(under, 16 - 8 * i) * (1 - alpha * opacity));
    return out;
}

TEST(TurnedCopy, SamplesAsTheFilteringItStandsFor) {
    const Surface source = patchwork(40, 56);
    struct Case {
        TurnedCopy copy;
        const char* what;
    };
    const Case cases[] = {
        {{{30, 20, 60, 84}, 17.5f, {30, 42}, {255, 255, 255, 255}}, "enlarged, a little turned"},
        {{{45, 40, 26, 36}, 63, {13, 18}, {255, 255, 255, 255}}, "shrunk, turned far"},
        {{{20, 30, 70, 70}, -40, {10, 60}, {255, 255, 255, 255}}, "stretched, turned back about a corner"},
        {{{35, 25, 40, 56}, 90, {20, 28}, {255, 255, 255, 255}}, "a quarter turn, texel for texel"},
        {{{30, 20, 50, 80}, 200, {25, 40}, {200, 120, 255, 255}}, "tinted, upside down"},
        {{{30, 20, 60, 84}, 33, {30, 42}, {255, 255, 255, 128}}, "half seen"},
        {{{25, 30, 36, 60}, 301, {18, 30}, {90, 200, 40, 77}}, "tinted and faint"},
    };
    std::mt19937 draw(5);
    std::uniform_int_distribution<std::uint32_t> any(0, 0xFFFFFF);
    for (const Case& test : cases) {
        const Surface target(SDL_CreateRGBSurfaceWithFormat(0, 130, 130, 32, SDL_PIXELFORMAT_ARGB8888));
        for (int y = 0; y < target->h; ++y)
            for (int x = 0; x < target->w; ++x) pixel(*target, x, y) = 0xFF000000u | any(draw);
        // Blending overwrites the target, so the background must be copied before the draw;
        // expected() needs it for each pixel.
        const Surface below(SDL_ConvertSurfaceFormat(target.get(), SDL_PIXELFORMAT_ARGB8888, 0));
        engine::sdl::drawTurned(*target, *source, test.copy, {0, 0, target->w, target->h});
        int wrong = 0;
        int touched = 0;
        std::ostringstream first;
        for (int y = 0; y < target->h; ++y)
            for (int x = 0; x < target->w; ++x) {
                const std::uint32_t under = pixel(*below, x, y);
                const std::uint32_t drawn = pixel(*target, x, y);
                if (drawn != under) ++touched;
                // Pixels beyond the copy are compared too: there alpha is 0 and the background
                // itself is expected.
                const std::array<double, 3> want = expected(*source, test.copy, x, y, under);
                for (int i = 0; i < 3; ++i)
                    // Weights of 8 bits that lose their fractions: a few levels at most.
                    if (std::abs(channelOf(drawn, 16 - 8 * i) - want[i]) > 4 && wrong++ == 0)
                        first << " first at (" << x << ", " << y << ") channel " << i << ": " << channelOf(drawn, 16 - 8 * i)
                              << ", not " << want[i];
            }
        EXPECT_EQ(wrong, 0) << test.what << first.str();
        // The smallest rectangle covers 26 x 36 = 936 pixels; the bound is lower because clear
        // texels leave the background unchanged.
        EXPECT_GT(touched, 600) << test.what << ": the copy is drawn";
    }
}

}  // namespace
