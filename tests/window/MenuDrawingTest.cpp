// The menu screen drawn as the window draws it with the software renderer, without a window: frame after
// frame only where the picture changed, against each frame drawn whole on a surface of its own.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <sstream>

#include "engine/App.h"
#include "engine/Node.h"
#include "engine/sdl/CardPainter.h"
#include "engine/sdl/Fonts.h"
#include "engine/sdl/SceneDrawer.h"
#include "screens/Device.h"
#include "screens/ScreenNames.h"
#include "services/FallingCards.h"
#include "tests/support/QuietDevice.h"

namespace {

using engine::sdl::Letterbox;
using engine::sdl::SceneDrawer;

constexpr int width = 540;
constexpr int height = 960;
constexpr double frame = 1.0 / 60;

// A software renderer on a surface, as the window's, with its own drawer.
struct Canvas {
    Canvas() : fonts(engine::sdl::findDejaVuFonts()) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = SDL_CreateSoftwareRenderer(surface);
        drawer.emplace(*renderer, fonts);
        drawer->fillDirectly(surface);
        const float scale = box().scale;
        drawer->paintPictures(static_cast<int>(std::lround(engine::sdl::cardDesignWidth * scale)),
                              static_cast<int>(std::lround(engine::sdl::cardDesignHeight * scale)));
    }
    ~Canvas() {
        drawer.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    static Letterbox box() { return Letterbox::fit(width, height, {1080, 1920}); }
    std::uint32_t pixel(int x, int y) const {
        return reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch)[x] & 0xFFFFFF;
    }

    engine::sdl::Fonts fonts;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::optional<SceneDrawer> drawer;
};

// Where two pictures differ: how many pixels, and the first of them.
std::string differences(const Canvas& a, const Canvas& b) {
    int count = 0;
    std::ostringstream first;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && count++ == 0)
                first << " first at (" << x << ", " << y << "): " << std::hex << a.pixel(x, y) << " drawn in place, "
                      << b.pixel(x, y) << " drawn whole";
    return count == 0 ? "" : std::to_string(count) + " pixels differ;" + first.str();
}

class MenuDrawing : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(TTF_Init(), 0) << TTF_GetError(); }
    static void TearDownTestSuite() { TTF_Quit(); }

    MenuDrawing() : app(test::quietOptions()) {
        screens::setUpDevice(app);
        app.loadScreen(screens::menuScreen);
        app.step(frame);
    }

    std::uint32_t now() const { return static_cast<std::uint32_t>(app.clock().frameCount * 16); }

    // The cards fall, turn and come and go over the felt, behind the translucent boxes, the buttons and
    // their captions, frames of `seconds` apart; at every frame checked the picture drawn change by change
    // is the picture drawn whole, and most frames redraw only a small part of the window.
    void expectChangesDrawnAsWhole(double seconds) {
        Canvas inPlace;
        Canvas whole;
        const SDL_Rect area = Canvas::box().area();
        const int frames = static_cast<int>(std::lround(20 / seconds));
        int smallFrames = 0;
        int drawnFrames = 0;
        std::size_t mostCards = 0;
        for (int i = 0; i < frames; ++i) {
            app.step(seconds);
            if (inPlace.drawer->prepare(app, Canvas::box(), now())) {
                ++drawnFrames;
                long long changed = 0;
                for (const SDL_Rect& r : inPlace.drawer->renderChanges()) changed += static_cast<long long>(r.w) * r.h;
                if (changed * 5 < static_cast<long long>(area.w) * area.h) ++smallFrames;
            }
            mostCards = std::max(mostCards, app.findAll<services::FallingCard>(false).size());
            if (i % 37 != 0) continue;
            whole.drawer->draw(app, Canvas::box(), now());
            const std::string wrong = differences(inPlace, whole);
            ASSERT_EQ(wrong, "") << "frame " << i << " with " << app.findAll<services::FallingCard>(false).size() << " cards";
        }
        EXPECT_GE(mostCards, 4u);
        EXPECT_GT(drawnFrames, frames - 10) << "the cards move at every frame";
        EXPECT_GT(smallFrames, drawnFrames * 9 / 10) << "a frame draws the cards' places, not the whole window";
    }


    engine::App app;
};

TEST_F(MenuDrawing, DrawingOnlyWhatChangedGivesThePictureDrawnWhole) { expectChangesDrawnAsWhole(frame); }

// At the pace the open menu keeps (30 frames a second) each card moves twice as far between two frames.
TEST_F(MenuDrawing, DrawingOnlyWhatChangedAtTheMenusPaceGivesThePictureDrawnWhole) { expectChangesDrawnAsWhole(1.0 / 30); }

// With nothing moving (the cards gone) a frame draws nothing, and the window may rest for good.
TEST_F(MenuDrawing, APictureWithNothingMovingIsDrawnOnce) {
    Canvas inPlace;
    app.stepUntil([&] { return !app.findAll<services::FallingCard>(false).empty(); }, frame, 600);
    inPlace.drawer->prepare(app, Canvas::box(), now());
    inPlace.drawer->renderChanges();
    app.findNode("FallingCards")->setActive(false);
    app.step(frame);
    EXPECT_TRUE(inPlace.drawer->prepare(app, Canvas::box(), now())) << "the cards are gone from the picture";
    inPlace.drawer->renderChanges();
    for (int i = 0; i < 3; ++i) {
        app.step(frame);
        EXPECT_FALSE(inPlace.drawer->prepare(app, Canvas::box(), now()));
        EXPECT_TRUE(inPlace.drawer->renderChanges().empty());
        EXPECT_TRUE(std::isinf(inPlace.drawer->secondsUntilChange()));
    }
}

}  // namespace
