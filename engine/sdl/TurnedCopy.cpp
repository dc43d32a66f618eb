#include "engine/sdl/TurnedCopy.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>

namespace engine::sdl {

namespace {

// [start, end) of the pixels x0 + k (k = 0, 1, ...) where `at + k * step` lies strictly between `low`
// and `high`, within [x0, x1).
void narrowSpan(double at, double step, double low, double high, int x0, int& start, int& end) {
    if (step == 0) {
        if (at <= low || at >= high) end = start;
        return;
    }
    double first = (low - at) / step;
    double last = (high - at) / step;
    if (step < 0) std::swap(first, last);
    // A step of next to nothing (a quarter turn's cosine) puts the bounds far beyond any int.
    const double beyond = static_cast<double>(end - x0) + 1;
    first = std::clamp(first, -1.0, beyond);
    last = std::clamp(last, -1.0, beyond);
    start = std::max(start, x0 + static_cast<int>(std::floor(first)) + 1);
    end = std::min(end, x0 + static_cast<int>(std::ceil(last)));
}

}  // namespace

void drawTurned(SDL_Surface& target, const SDL_Surface& source, const TurnedCopy& op, const SDL_Rect& within) {
    const int sourceW = source.w;
    const int sourceH = source.h;
    if (op.rect.w <= 0 || op.rect.h <= 0 || sourceW <= 0 || sourceH <= 0) return;
    const double radians = static_cast<double>(op.angle) * std::numbers::pi / 180;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double scaleX = sourceW / static_cast<double>(op.rect.w);
    const double scaleY = sourceH / static_cast<double>(op.rect.h);
    const double centreX = static_cast<double>(op.rect.x) + op.pivot.x;
    const double centreY = static_cast<double>(op.rect.y) + op.pivot.y;
    // Per pixel to the right, the place in the picture moves by (du, dv) texels.
    const double du = c * scaleX;
    const double dv = -s * scaleY;
    constexpr double fixedOne = 65536;
    const auto stepU = static_cast<std::int64_t>(std::llround(du * fixedOne));
    const auto stepV = static_cast<std::int64_t>(std::llround(dv * fixedOne));
    const std::uint64_t modRed = op.colour.r * op.colour.a;
    const std::uint64_t modGreen = op.colour.g * op.colour.a;
    const std::uint64_t modBlue = op.colour.b * op.colour.a;
    const std::uint64_t modAlpha = op.colour.a;
    const bool untinted = op.colour.r == 255 && op.colour.g == 255 && op.colour.b == 255 && op.colour.a == 255;
    const auto texel = [&](int x, int y) -> Uint32 {
        if (x < 0 || y < 0 || x >= sourceW || y >= sourceH) return 0;
        return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(source.pixels) + y * source.pitch)[x];
    };
    const int x0 = std::max(within.x, 0);
    const int x1 = std::min(within.x + within.w, target.w);
    const int y1 = std::min(within.y + within.h, target.h);
    // One picture element: the place (fixedU, fixedV) of the picture, in 16.16 texels, into row[x].
    const auto shade = [&](Uint32* row, int x, std::int64_t fixedU, std::int64_t fixedV) {
        const int tu = static_cast<int>(fixedU >> 16);  // floor, for places left of the picture too
        const int tv = static_cast<int>(fixedV >> 16);
        Uint32 texels[4];
        if (static_cast<unsigned>(tu) < static_cast<unsigned>(sourceW - 1) && static_cast<unsigned>(tv) < static_cast<unsigned>(sourceH - 1)) {
            const Uint32* top = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(source.pixels) + tv * source.pitch) + tu;
            const Uint32* bottom = reinterpret_cast<const Uint32*>(reinterpret_cast<const Uint8*>(top) + source.pitch);
            texels[0] = top[0];
            texels[1] = top[1];
            texels[2] = bottom[0];
            texels[3] = bottom[1];
        } else {
            texels[0] = texel(tu, tv);
            texels[1] = texel(tu + 1, tv);
            texels[2] = texel(tu, tv + 1);
            texels[3] = texel(tu + 1, tv + 1);
        }
        const bool uniform = texels[0] == texels[1] && texels[0] == texels[2] && texels[0] == texels[3];
        if (uniform && untinted && (texels[0] >> 24) == 0xFF) {
            row[x] = texels[0];  // the common case: inside the opaque paper or a pip, as it is
            return;
        }
        std::uint32_t a = 0;
        std::uint32_t r = 0;
        std::uint32_t g = 0;
        std::uint32_t b = 0;
        const auto fu = static_cast<std::uint32_t>((fixedU >> 8) & 0xFF);
        const auto fv = static_cast<std::uint32_t>((fixedV >> 8) & 0xFF);
        const std::uint32_t weights[4] = {(256 - fu) * (256 - fv) >> 8, fu * (256 - fv) >> 8, (256 - fu) * fv >> 8, fu * fv >> 8};
        if (untinted && ((texels[0] & texels[1] & texels[2] & texels[3]) >> 24) == 0xFF) {
            // Four opaque texels (the edges of the pips, the lattice of the back): the sums below without
            // their alpha, which come to the same values, the three colours at once in lanes of 16 bits
            // (a lane sums to at most 256 x 255 + 128).
            const auto lanes = [](Uint32 t) -> std::uint64_t {
                return (t & 0xFFu) | static_cast<std::uint64_t>(t & 0xFF00u) << 8 | static_cast<std::uint64_t>(t & 0xFF0000u) << 16;
            };
            std::uint64_t sum = 0x0000'0080'0080'0080ULL;
            std::uint32_t weight = 0;
            for (int k = 0; k < 4; ++k) {
                sum += weights[k] * lanes(texels[k]);
                weight += weights[k];
            }
            a = (255 * weight + 128) >> 8;
            r = static_cast<std::uint32_t>(sum >> 40) & 0xFF;
            g = static_cast<std::uint32_t>(sum >> 24) & 0xFF;
            b = static_cast<std::uint32_t>(sum >> 8) & 0xFF;
        } else {
            // Weighted sums: alpha out of 256 x 255, each colour premultiplied, out of 256 x 255 x 255.
            std::uint32_t alpha = 0, red = 0, green = 0, blue = 0;
            if (uniform) {
                // Inside a patch of one colour (most of a card) the weights sum to the texel itself.
                const std::uint32_t weighted = 256 * (texels[0] >> 24);
                alpha = weighted;
                red = weighted * ((texels[0] >> 16) & 0xFF);
                green = weighted * ((texels[0] >> 8) & 0xFF);
                blue = weighted * (texels[0] & 0xFF);
            } else {
                for (int k = 0; k < 4; ++k) {
                    const std::uint32_t weighted = weights[k] * (texels[k] >> 24);
                    alpha += weighted;
                    red += weighted * ((texels[k] >> 16) & 0xFF);
                    green += weighted * ((texels[k] >> 8) & 0xFF);
                    blue += weighted * (texels[k] & 0xFF);
                }
            }
            if (alpha == 0) return;
            if (untinted) {
                a = (alpha + 128) >> 8;
                r = (red + 32640) / 65280;
                g = (green + 32640) / 65280;
                b = (blue + 32640) / 65280;
            } else {
                constexpr std::uint64_t alphaScale = 256ULL * 255;
                constexpr std::uint64_t colourScale = alphaScale * 255 * 255;
                a = static_cast<std::uint32_t>((alpha * modAlpha + alphaScale / 2) / alphaScale);
                const auto tinted = [&](std::uint64_t premultiplied, std::uint64_t mod) {
                    return static_cast<std::uint32_t>((premultiplied * mod + colourScale / 2) / colourScale);
                };
                r = tinted(red, modRed);
                g = tinted(green, modGreen);
                b = tinted(blue, modBlue);
            }
        }
        if (a == 0) return;
        if (a >= 255) {
            row[x] = 0xFF000000u | r << 16 | g << 8 | b;
            return;
        }
        const Uint32 below = row[x];
        const std::uint32_t keep = 255 - a;
        const auto over = [&](std::uint32_t top, int shift) -> Uint32 {
            const std::uint32_t under = (below >> shift) & 0xFF;
            return std::min<std::uint32_t>(255, top + (under * keep + 127) / 255) << shift;
        };
        row[x] = 0xFF000000u | over(r, 16) | over(g, 8) | over(b, 0);
    };
    // Bands of rows drawn a chunk of columns at a time, so that the texels they read stay in the cache.
    constexpr int band = 8;
    constexpr int chunk = 32;
    struct Span {
        int start;
        int end;
        std::int64_t fixedU;  // at start
        std::int64_t fixedV;
        Uint32* row;
    };
    std::array<Span, band> spans{};
    for (int top = std::max(within.y, 0); top < y1; top += band) {
        std::size_t count = 0;
        int left = x1;
        int right = x0;
        for (int y = top; y < std::min(top + band, y1); ++y) {
            const double dx = x0 + 0.5 - centreX;
            const double dy = y + 0.5 - centreY;
            // The place of pixel x0's centre in the picture, in texels, with texel centres on whole numbers.
            const double u = ((dx * c + dy * s) + op.pivot.x) * scaleX - 0.5;
            const double v = ((-dx * s + dy * c) + op.pivot.y) * scaleY - 0.5;
            int start = x0;
            int end = x1;
            narrowSpan(u, du, -1, sourceW, x0, start, end);
            narrowSpan(v, dv, -1, sourceH, x0, start, end);
            if (start >= end) continue;
            spans[count++] = {start, end, static_cast<std::int64_t>(std::llround((u + du * (start - x0)) * fixedOne)),
                              static_cast<std::int64_t>(std::llround((v + dv * (start - x0)) * fixedOne)),
                              reinterpret_cast<Uint32*>(static_cast<Uint8*>(target.pixels) + y * target.pitch)};
            left = std::min(left, start);
            right = std::max(right, end);
        }
        for (int from = left; from < right; from += chunk)
            for (std::size_t k = 0; k < count; ++k) {
                const Span& span = spans[k];
                const int to = std::min(from + chunk, span.end);
                for (int x = std::max(from, span.start); x < to; ++x)
                    shade(span.row, x, span.fixedU + (x - span.start) * stepU, span.fixedV + (x - span.start) * stepV);
            }
    }
}

}  // namespace engine::sdl
