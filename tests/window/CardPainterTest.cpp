// The card faces and the sounds as the window makes them, checked without a window: the painter's
// surfaces and the synthesised samples are plain memory.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "engine/sdl/CardPainter.h"
#include "engine/sdl/Fonts.h"
#include "engine/sdl/SoundSamples.h"
#include "menus/SettingsController.h"

namespace {

using engine::Sound;

struct Rgb {
    int r, g, b;
};

Rgb pixelAt(const SDL_Surface& s, int x, int y) {
    const Uint32 p = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s.pixels) + y * s.pitch)[x];
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
}

// The ink of a face: its pixels well away from white paper and grey border, summed up.
struct Ink {
    int pixels = 0;
    Rgb mean{};
};

Ink inkOf(const SDL_Surface& s) {
    Ink ink;
    long r = 0, g = 0, b = 0;
    // Inside the border, so that its grey does not count.
    for (int y = s.h / 10; y < s.h - s.h / 10; ++y)
        for (int x = s.w / 10; x < s.w - s.w / 10; ++x) {
            const Rgb c = pixelAt(s, x, y);
            if (std::max({255 - c.r, 255 - c.g, 255 - c.b}) < 120) continue;
            ++ink.pixels;
            r += c.r;
            g += c.g;
            b += c.b;
        }
    if (ink.pixels > 0) ink.mean = {static_cast<int>(r / ink.pixels), static_cast<int>(g / ink.pixels), static_cast<int>(b / ink.pixels)};
    return ink;
}

std::string nameOf(Rgb c) {
    if (c.r < 60 && c.g < 60 && c.b < 60) return "black";
    if (c.r > c.g + 90 && c.r > c.b + 90) return "red";
    if (c.g > c.r + 70 && c.g > c.b + 40) return "green";
    if (c.b > c.r + 90 && c.b > c.g + 70) return "blue";
    return "unnamed";
}

class Painter : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(TTF_Init(), 0) << TTF_GetError(); }
    static void TearDownTestSuite() { TTF_Quit(); }

    // The faces by name, painted at the design size with the deck setting on or off.
    std::map<std::string, SDL_Surface*> paint(bool fourColourDeck) {
        std::map<std::string, SDL_Surface*> faces;
        for (const engine::sdl::PaintedPicture& p :
             engine::sdl::paintGamePictures(fonts, 156, 212, menus::suitColoursFor(fourColourDeck))) {
            faces[p.name] = p.surface;
            owned.push_back(p.surface);
        }
        return faces;
    }
    void TearDown() override {
        for (SDL_Surface* s : owned) SDL_FreeSurface(s);
    }

    engine::sdl::Fonts fonts{engine::sdl::findDejaVuFonts()};
    std::vector<SDL_Surface*> owned;
};

// [Four-colour deck] Diamonds turn blue and clubs green, the other suits keep their ink, and every
// suit keeps its shape: the same pixels are inked, only in another colour.
TEST_F(Painter, TheFourColourDeckChangesTheInkOfDiamondsAndClubsOnly) {
    const auto two = paint(false);
    const auto four = paint(true);
    struct Case {
        const char* card;
        const char* twoColours;
        const char* fourColours;
    };
    for (const Case& c : {Case{"card:SA", "black", "black"}, Case{"card:H7", "red", "red"}, Case{"card:DA", "red", "blue"},
                          Case{"card:D10", "red", "blue"}, Case{"card:CA", "black", "green"}, Case{"card:CK", "black", "green"}}) {
        SCOPED_TRACE(c.card);
        ASSERT_TRUE(two.contains(c.card) && four.contains(c.card));
        const Ink before = inkOf(*two.at(c.card));
        const Ink after = inkOf(*four.at(c.card));
        EXPECT_EQ(nameOf(before.mean), c.twoColours);
        EXPECT_EQ(nameOf(after.mean), c.fourColours);
        ASSERT_GT(before.pixels, 200);
        EXPECT_NEAR(after.pixels, before.pixels, before.pixels * 0.08) << "the suit's shape changed";
    }
}

// [Sound] Every sound starts and ends at silence, never reaches full scale, and the game's chord is
// the longest: a tap is over in a tenth of a second.
TEST(SoundSamples, EachSoundIsShortQuietAtItsEdgesAndNeverClips) {
    constexpr int rate = 48000;
    std::map<Sound, double> seconds;
    for (const Sound sound : {Sound::cardPlaced, Sound::roundEnd, Sound::gameEnd}) {
        SCOPED_TRACE(std::string(engine::nameOf(sound)));
        const std::vector<float> samples = engine::sdl::synthesise(sound, rate);
        ASSERT_GT(samples.size(), 100u);
        float peak = 0;
        for (const float s : samples) {
            ASSERT_TRUE(std::isfinite(s));
            peak = std::max(peak, std::abs(s));
        }
        EXPECT_LE(peak, 0.5f) << "two sounds mixed together must still fit";
        EXPECT_GT(peak, 0.2f) << "loud enough to be heard";
        EXPECT_LT(std::abs(samples.front()), 0.01f);
        EXPECT_LT(std::abs(samples.back()), 0.01f);
        EXPECT_EQ(samples, engine::sdl::synthesise(sound, rate)) << "the same every time";
        seconds[sound] = static_cast<double>(samples.size()) / rate;
    }
    EXPECT_LE(seconds[Sound::cardPlaced], 0.1);
    EXPECT_LT(seconds[Sound::roundEnd], seconds[Sound::gameEnd]);
    EXPECT_LE(seconds[Sound::gameEnd], 2.0);
}

}  // namespace
