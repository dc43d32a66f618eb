/*
 * Paints the card faces, the card back, highlights and control marks into ARGB surfaces in memory.
 * Shapes are drawn by measuring each pixel centre's distance to an outline and turning it into
 * coverage, which blend() lays over what is there. Glyphs go another way: they are rendered at a
 * fitted size, cropped to their visible pixels, kept in an InkBox and stamped onto the cards. Card
 * lengths are in design pixels times one scale taken from the card's width. The two functions at
 * the end return the finished pictures under string keys.
 */
#include "engine/sdl/CardPainter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

namespace engine::sdl {
namespace {

// [Card geometry] in design pixels; every length is multiplied by the paint scale.
constexpr float cardWidth = cardDesignWidth;
constexpr float cornerRadius = 12;
constexpr float borderWidth = 2;
constexpr float indexCentreX = 24;  // the corner index: rank above suit, centred on this column
constexpr float indexTop = 10;
constexpr float rankHeight = 30;
// Wider ranks are shrunk to this, so a two-character "10" may end up lower than the single
// characters.
constexpr float rankMaxWidth = 38;
constexpr float indexSuitHeight = 23;
constexpr float indexGap = 6;
constexpr float pipHeight = 78;
constexpr float acePipHeight = 104;

constexpr SDL_Color paper{255, 255, 255, 255};
constexpr SDL_Color edge{150, 152, 162, 255};
constexpr SDL_Color courtPanel{250, 241, 214, 255};

// Frees a surface when its owner goes; the functions at the end call release() to pass finished
// surfaces on instead.
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Sizes below 1 are raised to 1. The surface starts fully transparent, the empty ground that
// blend() builds on.
Surface newSurface(int width, int height) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, std::max(width, 1), std::max(height, 1), 32, SDL_PIXELFORMAT_ARGB8888);
    if (s != nullptr) SDL_FillRect(s, nullptr, 0);
    return Surface(s);
}

// The pitch counts bytes and may include padding, so the step is made on a byte pointer before the
// cast.
Uint32* row(SDL_Surface* s, int y) { return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch); }

// Source-over blending of one straight-alpha colour onto a straight-alpha ARGB pixel.
void blend(Uint32& pixel, float r, float g, float b, float alpha) {
    if (alpha <= 0) return;
    const float da = static_cast<float>((pixel >> 24) & 0xFF) / 255;
    const float dr = static_cast<float>((pixel >> 16) & 0xFF);
    const float dg = static_cast<float>((pixel >> 8) & 0xFF);
    const float db = static_cast<float>(pixel & 0xFF);
    // The combined alpha. Colours are weighted by their alpha and divided by this, so on a
    // transparent pixel the new colour arrives undimmed by the black beneath.
    const float a = alpha + da * (1 - alpha);
    if (a <= 0) return;
    const auto mix = [&](float src, float dst) {
        // Adding 0.5 before the cut to an integer rounds: half-covered white over opaque black
        // gives 127.5, stored as 128. The clamp comes first, so the result can't pass 255 and
        // spill into the next channel.
        return static_cast<Uint32>(std::clamp((src * alpha + dst * da * (1 - alpha)) / a, 0.0f, 255.0f) + 0.5f);
    };
    pixel = (static_cast<Uint32>(a * 255 + 0.5f) << 24) | (mix(r, dr) << 16) | (mix(g, dg) << 8) | mix(b, db);
}

void blend(Uint32& pixel, SDL_Color c, float coverage) {
    // The colour's own alpha scales the coverage: alpha 225 at half coverage blends at about 0.44.
    blend(pixel, c.r, c.g, c.b, coverage * static_cast<float>(c.a) / 255);
}

// Signed distance from a point to a rounded rectangle (negative inside).
float roundedRectDistance(float px, float py, float x0, float y0, float x1, float y1, float radius) {
    const float cx = (x0 + x1) / 2;
    const float cy = (y0 + y1) / 2;
    // Half the size of the rectangle left after taking the radius off each side. The distance is
    // measured to that one and the radius subtracted at the end, which rounds the corners.
    const float hx = (x1 - x0) / 2 - radius;
    const float hy = (y1 - y0) / 2 - radius;
    const float qx = std::abs(px - cx) - hx;
    const float qy = std::abs(py - cy) - hy;
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    // For a square from 0 to 20 with radius 4, the centre gives -6 - 4 = -10 and the middle of an
    // edge gives 4 - 4 = 0.
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

// A rounded rectangle, antialiased, with an optional border of `borderColour` inside its edge.
void fillRoundedRect(SDL_Surface* s, float x0, float y0, float x1, float y1, float radius, SDL_Color fill,
                     float border = 0, SDL_Color borderColour = {}) {
    // The loops cover the rectangle clipped to the surface, so parts that lie outside are dropped
    // rather than written past the pixels.
    const int top = std::max(0, static_cast<int>(std::floor(y0)));
    const int bottom = std::min(s->h, static_cast<int>(std::ceil(y1)));
    const int left = std::max(0, static_cast<int>(std::floor(x0)));
    const int right = std::min(s->w, static_cast<int>(std::ceil(x1)));
    for (int y = top; y < bottom; ++y) {
        Uint32* line = row(s, y);
        for (int x = left; x < right; ++x) {
            const float d = roundedRectDistance(x + 0.5f, y + 0.5f, x0, y0, x1, y1, radius);
            // Coverage falls from 1 to 0 over the one pixel around the outline, and a pixel centre
            // right on it gets 0.5.
            const float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
            if (coverage <= 0) continue;
            if (border <= 0) {
                blend(line[x], fill, coverage);
                continue;
            }
            // 0 in the border and 1 in the fill, with a one-pixel change between. With a border of
            // 2, a point 1 inside the edge gives 0 and a point 3 inside gives 1.
            const float inner = std::clamp(-d - border + 0.5f, 0.0f, 1.0f);
            const auto lerp = [&](Uint8 a, Uint8 b) { return static_cast<float>(a) + (static_cast<float>(b) - a) * inner; };
            // Alpha is mixed along with the colour, so a fill of alpha 0 leaves the inside
            // untouched; paintBox() relies on this.
            const float alpha = (static_cast<float>(borderColour.a) + (static_cast<float>(fill.a) - borderColour.a) * inner) / 255;
            blend(line[x], lerp(borderColour.r, fill.r), lerp(borderColour.g, fill.g), lerp(borderColour.b, fill.b),
                  coverage * alpha);
        }
    }
}

// The glyphs' inked pixels only: a rendered line carries the font's ascent and descent around them, and
// the corners and pips are placed by what shows, not by the font's metrics.
Surface cropToInk(SDL_Surface* s) {
    // The bounds start inside out, so right < left after the scan means that no ink was found.
    int left = s->w, right = -1, top = s->h, bottom = -1;
    for (int y = 0; y < s->h; ++y) {
        const Uint32* line = row(s, y);
        for (int x = 0; x < s->w; ++x)
            if ((line[x] >> 24) > 8) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    if (right < left) return newSurface(1, 1);
    Surface out = newSurface(right - left + 1, bottom - top + 1);
    for (int y = top; y <= bottom; ++y) std::copy(row(s, y) + left, row(s, y) + right + 1, row(out.get(), y - top));
    return out;
}

// A failed rendering or conversion gives a 1 by 1 transparent surface, so callers can still
// measure and stamp the result.
Surface renderInk(Fonts& fonts, const char* utf8, bool bold, SDL_Color colour, int pixelSize) {
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(fonts.font(pixelSize, bold), utf8, colour);
    if (rendered == nullptr) return newSurface(1, 1);
    Surface owned(rendered);
    if (rendered->format->format != SDL_PIXELFORMAT_ARGB8888) {
        // The conversion reads `rendered` before reset() frees it. The rest of the code reads
        // pixels as 32-bit ARGB, so another format can't pass through.
        owned.reset(SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0));
        if (!owned) return newSurface(1, 1);
    }
    return cropToInk(owned.get());
}

// Text whose ink is `height` pixels tall (and at most `maxWidth` wide, when given): the font size is
// found from a first try, since the inked height of a glyph is not the font's size.
Surface inkOfSize(Fonts& fonts, const char* utf8, bool bold, SDL_Color colour, float height, float maxWidth = 0) {
    int size = std::max(4, static_cast<int>(height * 1.35f));
    Surface ink = renderInk(fonts, utf8, bold, colour, size);
    // For height 30 the first size is 40; if its ink is 28 tall, the factor 30 / 28 leads to size
    // 43. Empty ink counts as 1 pixel to avoid dividing by zero.
    float factor = height / static_cast<float>(std::max(ink->h, 1));
    if (maxWidth > 0) factor = std::min(factor, maxWidth / static_cast<float>(std::max(ink->w, 1)));
    // There is a single correction and sizes are whole numbers, so the ink comes close to the
    // height asked for but may miss it slightly.
    const int better = std::max(4, static_cast<int>(std::lround(size * factor)));
    if (better != size) ink = renderInk(fonts, utf8, bold, colour, better);
    return ink;
}

// Blends `ink` with its top left corner at (left, top). Pixels that fall outside `onto` are
// skipped, so the position may be negative or hang over an edge.
void stamp(SDL_Surface* onto, SDL_Surface* ink, int left, int top) {
    for (int y = 0; y < ink->h; ++y) {
        const int ty = top + y;
        if (ty < 0 || ty >= onto->h) continue;
        const Uint32* from = row(ink, y);
        Uint32* to = row(onto, ty);
        for (int x = 0; x < ink->w; ++x) {
            const int tx = left + x;
            if (tx < 0 || tx >= onto->w) continue;
            const Uint32 p = from[x];
            blend(to[tx], static_cast<float>((p >> 16) & 0xFF), static_cast<float>((p >> 8) & 0xFF),
                  static_cast<float>(p & 0xFF), static_cast<float>(p >> 24) / 255);
        }
    }
}

void stampCentred(SDL_Surface* onto, SDL_Surface* ink, float centreX, float centreY) {
    stamp(onto, ink, static_cast<int>(std::lround(centreX - ink->w / 2.0f)),
          static_cast<int>(std::lround(centreY - ink->h / 2.0f)));
}

// A half turn, not a mirror image: rows and columns are both reversed, so the top left pixel lands
// at the bottom right.
Surface turnedOver(SDL_Surface* s) {
    Surface out = newSurface(s->w, s->h);
    for (int y = 0; y < s->h; ++y) {
        const Uint32* from = row(s, y);
        Uint32* to = row(out.get(), s->h - 1 - y);
        for (int x = 0; x < s->w; ++x) to[s->w - 1 - x] = from[x];
    }
    return out;
}

// `colour` points to a member of SuitColours, so this constant table works with whichever colours
// are passed at painting time. `letter` becomes part of the picture's key.
struct Suit {
    char letter;
    const char* glyph;
    Color SuitColours::*colour;
};
constexpr Suit suits[] = {{'S', "\u2660", &SuitColours::spades},
                          {'C', "\u2663", &SuitColours::clubs},
                          {'D', "\u2666", &SuitColours::diamonds},
                          {'H', "\u2665", &SuitColours::hearts}};

// Values outside 0 to 1 are clamped first; 0.5 becomes 128.
Uint8 channel(float value) { return static_cast<Uint8>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255)); }

// The ink is opaque whatever alpha the suit colour carries.
SDL_Color inkOf(const SuitColours& colours, const Suit& suit) {
    const Color c = colours.*suit.colour;
    return {channel(c.r), channel(c.g), channel(c.b), 255};
}
constexpr const char* values[] = {"A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"};

// Ink is painted once per text, colour and size and shared by the cards that show it.
class InkBox {
public:
    InkBox(Fonts& fonts, float scale) : fonts(&fonts), k(scale) {}
    // Heights and widths come in design pixels and are scaled here. The box keeps ownership of the
    // surface; the pointer stays good through later calls, as a map does not move its elements,
    // but not beyond the box's life.
    SDL_Surface* get(const std::string& text, bool bold, SDL_Color colour, float height, float maxWidth = 0) {
        const Uint32 rgb = static_cast<Uint32>(colour.r) << 16 | static_cast<Uint32>(colour.g) << 8 | colour.b;
        // The key leaves out the colour's alpha, so two colours that differ only in alpha would
        // share one picture. inkOf() gives 255 throughout.
        const auto key = std::make_tuple(text, bold, rgb, height, maxWidth);
        auto& slot = made[key];
        if (!slot) slot = inkOfSize(*fonts, text.c_str(), bold, colour, height * k, maxWidth * k);
        return slot.get();
    }

private:
    Fonts* fonts;
    float k;
    std::map<std::tuple<std::string, bool, Uint32, float, float>, Surface> made;
};

// Paints one face from the bottom up: the card, its two corner indices, then the centre. The
// glyphs come from `ink`, so they must have been made at the same scale `k`.
Surface paintFace(InkBox& ink, const Suit& suit, SDL_Color colour, const std::string& value, int w, int h, float k) {
    Surface card = newSurface(w, h);
    SDL_Surface* s = card.get();
    fillRoundedRect(s, 0, 0, w, h, cornerRadius * k, paper, std::max(1.0f, borderWidth * k), edge);

    // [Corner index] drawn on its own surface, so the bottom-right one is the same picture turned over.
    const float indexWidth = std::ceil((rankMaxWidth + 4) * k);
    // At scale 1 this is 30 + 6 + 23 + 2 = 61 pixels: rank, gap, suit and a little room to spare.
    const float indexHeight = std::ceil((rankHeight + indexGap + indexSuitHeight + 2) * k);
    Surface index = newSurface(static_cast<int>(indexWidth), static_cast<int>(indexHeight));
    SDL_Surface* rank = ink.get(value, true, colour, rankHeight, rankMaxWidth);
    SDL_Surface* small = ink.get(suit.glyph, false, colour, indexSuitHeight);
    stamp(index.get(), rank, static_cast<int>(std::lround(indexWidth / 2 - rank->w / 2.0f)), static_cast<int>(k));
    // Placed by the rank's real ink height rather than by rankHeight, so the gap stays the same
    // below a rank that came out lower.
    stamp(index.get(), small, static_cast<int>(std::lround(indexWidth / 2 - small->w / 2.0f)),
          static_cast<int>(std::lround(k + rank->h + indexGap * k)));
    const int indexLeft = static_cast<int>(std::lround(indexCentreX * k - indexWidth / 2));
    // One scaled pixel less, because the rank sits that far down in its own surface: at scale 1, 9
    // + 1 gives the 10 of indexTop.
    const int indexTopPx = static_cast<int>(std::lround(indexTop * k - k));
    stamp(s, index.get(), indexLeft, indexTopPx);
    Surface turned = turnedOver(index.get());
    // The same margins, measured from the right and bottom edges.
    stamp(s, turned.get(), w - indexLeft - turned->w, h - indexTopPx - turned->h);

    // [Centre]
    const bool court = value == "J" || value == "Q" || value == "K";
    if (court) {
        const float x0 = 44 * k, x1 = w - 44 * k, y0 = 40 * k, y1 = h - 40 * k;
        // The panel's border takes the suit's colour, at least one pixel wide so that it survives
        // on small cards.
        fillRoundedRect(s, x0, y0, x1, y1, 8 * k, courtPanel, std::max(1.0f, 2 * k), colour);
        stampCentred(s, ink.get(value, true, colour, 52, 56), w / 2.0f, h / 2.0f - 14 * k);
        stampCentred(s, ink.get(suit.glyph, false, colour, 28), w / 2.0f, h / 2.0f + 40 * k);
    } else {
        // Cards without a court letter show one suit mark in the centre whatever their value; the
        // ace's is larger.
        const float height = value == "A" ? acePipHeight : pipHeight;
        stampCentred(s, ink.get(suit.glyph, false, colour, height), w / 2.0f, h / 2.0f);
    }
    return card;
}

// Paints in two passes over the whole card: first the blue field with its diagonal lattice, then
// the frame and the diamond, which must lie on top of it.
Surface paintBack(int w, int h, float k) {
    Surface card = newSurface(w, h);
    SDL_Surface* s = card.get();
    fillRoundedRect(s, 0, 0, w, h, cornerRadius * k, paper, std::max(1.0f, borderWidth * k), edge);
    const float inset = 9 * k;
    const float x0 = inset, y0 = inset, x1 = w - inset, y1 = h - inset;
    const float period = 16 * k;
    const float line = std::max(1.0f, 2.2f * k);
    const SDL_Color navy{30, 54, 122, 255};
    const SDL_Color lattice{84, 118, 196, 255};
    for (int y = 0; y < h; ++y) {
        Uint32* pixels = row(s, y);
        for (int x = 0; x < w; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const float d = roundedRectDistance(px, py, x0, y0, x1, y1, 6 * k);
            const float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
            if (coverage <= 0) continue;
            // Distance to the nearest line of each diagonal family, for soft lines at any scale.
            const auto nearLine = [&](float t) {
                // The second fmod brings negative values into range, since px - py can be below
                // zero: -3 with period 16 becomes 13, which is 3 from the nearest line.
                const float m = std::fmod(std::fmod(t, period) + period, period);
                return std::min(m, period - m);
            };
            const float a = nearLine(px + py);
            const float b = nearLine(px - py);
            // A step of one pixel straight across a diagonal changes px + py by the root of 2, so
            // the division turns the difference into real pixels.
            const float onLattice = std::clamp(line / 2 + 0.5f - std::min(a, b) / 1.4142f, 0.0f, 1.0f);
            blend(pixels[x], navy, coverage);
            // Multiplied by the field's coverage, so the lines fade out together with its rounded
            // edge.
            blend(pixels[x], lattice, coverage * onLattice);
        }
    }
    // A thin light frame inside the blue, and a gold diamond at the centre.
    const float frame = 15 * k;
    for (int y = 0; y < h; ++y) {
        Uint32* pixels = row(s, y);
        for (int x = 0; x < w; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            // The absolute value makes the distance grow on both sides of the outline, which
            // leaves a thin line instead of a filled shape.
            const float d = std::abs(roundedRectDistance(px, py, frame, frame, w - frame, h - frame, 4 * k));
            blend(pixels[x], SDL_Color{235, 240, 255, 200}, std::clamp(std::max(1.0f, 1.5f * k) / 2 + 0.5f - d, 0.0f, 1.0f));
            // The value is 0 at the centre and 1 on the diamond's edge, which reaches 22 design
            // pixels sideways and 32 up and down.
            const float diamond = std::abs(px - w / 2.0f) / (22 * k) + std::abs(py - h / 2.0f) / (32 * k);
            // How much that value changes over one pixel sideways; dividing by it gives an edge
            // about one pixel soft.
            const float edgeWidth = 1.0f / (22 * k);
            blend(pixels[x], SDL_Color{232, 190, 82, 255}, std::clamp((1 - diamond) / edgeWidth + 0.5f, 0.0f, 1.0f));
        }
    }
    return card;
}

// A capsule of green light; the picture is stretched over the highlight's rectangle.
Surface paintHighlight(bool upright) {
    const int longSide = 192;
    const int shortSide = 24;
    const int w = upright ? shortSide : longSide;
    const int h = upright ? longSide : shortSide;
    Surface bar = newSurface(w, h);
    // The one-pixel margin leaves room for the soft edge. The radius, 24 / 2 - 1 = 11, is half the
    // bar's remaining thickness, so the ends are half circles.
    fillRoundedRect(bar.get(), 1, 1, w - 1, h - 1, shortSide / 2.0f - 1, SDL_Color{96, 236, 122, 225});
    return bar;
}

// A ring of `width` pixels, or a disc when `width` is 0, filling a square of `side` pixels.
Surface paintCircle(int side, float width) {
    Surface mark = newSurface(side, side);
    const float centre = side / 2.0f;
    const float radius = centre - 1;
    for (int y = 0; y < side; ++y) {
        Uint32* pixels = row(mark.get(), y);
        for (int x = 0; x < side; ++x) {
            const float d = std::hypot(x + 0.5f - centre, y + 0.5f - centre) - radius;
            float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
            // Cuts away the inside of the disc. With side 64 and width 6 the ring lies between
            // radius 25 and 31.
            if (width > 0) coverage = std::min(coverage, std::clamp(d + width + 0.5f, 0.0f, 1.0f));
            blend(pixels[x], paper, coverage);
        }
    }
    return mark;
}

Surface paintBox(int side, float width) {
    Surface mark = newSurface(side, side);
    // White with alpha 0, the same colour as the border, so the border's inner edge fades without
    // a dark fringe.
    const SDL_Color clear{255, 255, 255, 0};
    fillRoundedRect(mark.get(), 1, 1, side - 1, side - 1, side * 0.18f, clear, width, paper);
    return mark;
}

// A tick: two strokes, drawn as the set of pixels near either segment.
Surface paintTick(int side) {
    Surface mark = newSurface(side, side);
    const float s = static_cast<float>(side);
    const float ax = 0.22f * s, ay = 0.52f * s, bx = 0.42f * s, by = 0.72f * s, cx = 0.80f * s, cy = 0.28f * s;
    const float half = 0.075f * s;
    const auto segment = [](float px, float py, float x0, float y0, float x1, float y1) {
        const float vx = x1 - x0, vy = y1 - y0;
        // The nearest point on the segment, as a share of its length; the clamp stops it at the
        // ends. The two points must differ, or this divides by zero.
        const float t = std::clamp(((px - x0) * vx + (py - y0) * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
        return std::hypot(px - (x0 + t * vx), py - (y0 + t * vy));
    };
    for (int y = 0; y < side; ++y) {
        Uint32* pixels = row(mark.get(), y);
        for (int x = 0; x < side; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            // The nearer stroke decides, so both join without a seam. Taking off the half width
            // gives round ends; at side 64 a stroke is 9.6 pixels wide.
            const float d = std::min(segment(px, py, ax, ay, bx, by), segment(px, py, bx, by, cx, cy)) - half;
            blend(pixels[x], paper, std::clamp(0.5f - d, 0.0f, 1.0f));
        }
    }
    return mark;
}

}  // namespace

// Paints the four marks in white on a transparent ground at a fixed 64 pixels, independent of the
// card size.
std::vector<PaintedPicture> paintControlMarks() {
    constexpr int side = 64;
    std::vector<PaintedPicture> marks;
    marks.push_back({"mark:ring", paintCircle(side, 6).release()});
    marks.push_back({"mark:dot", paintCircle(side, 0).release()});
    marks.push_back({"mark:box", paintBox(side, 6).release()});
    marks.push_back({"mark:tick", paintTick(side).release()});
    return marks;
}

std::vector<PaintedPicture> paintGamePictures(Fonts& fonts, int cardWidthPixels, int cardHeightPixels,
                                              const SuitColours& colours) {
    // Sizes outside these ranges are clamped, so a picture may differ from the size asked for: a
    // width of 10 gives 16.
    const int w = std::clamp(cardWidthPixels, 16, 1024);
    const int h = std::clamp(cardHeightPixels, 16, 1400);
    // Lengths follow the width; a card drawn a little taller or shorter keeps its corners and pips.
    const float k = static_cast<float>(w) / cardWidth;
    std::vector<PaintedPicture> painted;
    // Lives only for this call, which is enough, as each face holds a copy of its pixels. The
    // number cards of a suit share one centre mark, and suits of equal colour share their ranks.
    InkBox ink(fonts, k);
    // Gives 4 x 13 = 52 faces with keys such as "card:S10".
    for (const Suit& suit : suits)
        for (const char* value : values)
            painted.push_back({std::string("card:") + suit.letter + value,
                               paintFace(ink, suit, inkOf(colours, suit), value, w, h, k).release()});
    painted.push_back({"card:back", paintBack(w, h, k).release()});
    // The row picture is the upright bar, 24 by 192 pixels, and the column picture the lying one,
    // 192 by 24.
    painted.push_back({"highlight:row", paintHighlight(true).release()});
    painted.push_back({"highlight:column", paintHighlight(false).release()});
    return painted;
}

}  // namespace engine::sdl
