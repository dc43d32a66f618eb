// The banner of the game screen in a real window: the profile holds a list of one house banner in a
// colour nothing else is drawn in, so its pixels give its place. It must sit at the top centre at 320 x 50
// density-independent units (960 x 150 design pixels) scaled to the window, cover no cell of the board,
// and a click on it must hand its link, as one argument, to the desktop's opener (here a stand-in on PATH
// that writes down what it was given).

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "GameSession.h"
#include "Layout.h"
#include "Looks.h"
#include "XSession.h"

namespace test {
namespace {

const std::filesystem::path artefacts = windowArtefacts();
constexpr int windowWidth = 600;  // the letterbox: 540 x 960 at 0.5 pixels a design pixel, from x 30
constexpr int windowHeight = 960;
constexpr Rgb bannerMagenta{255, 0, 255};
// Quotes, a command substitution and an ampersand: through a shell, any of them would change what runs.
const char* const bannerLink = "https://example.org/pellandry?from=banner&x='$(id)'";

bool isBanner(Rgb c) { return isNear(c, bannerMagenta, 12); }

// The smallest window rectangle that holds every banner-coloured pixel; none when there is none.
std::optional<Rect> bannerBounds(const Image& shot) {
    int left = shot.width, top = shot.height, right = -1, bottom = -1;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (isBanner(shot.at(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0) return std::nullopt;
    return Rect{static_cast<float>(left), static_cast<float>(top), static_cast<float>(right - left + 1),
                static_cast<float>(bottom - top + 1)};
}

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(BannerWindow, SitsAtTheTopCentreAt320By50UnitsClearOfTheBoardAndOpensItsLink) {
    const std::string name = "banner";
    const std::string banners = std::string(R"([{"text": "Test banner", "background": "#FF00FF", "foreground": "#FFFFFF", "link": ")") +
                                bannerLink + R"("}])";

    // The desktop's opener, standing in: it writes each argument on a line of its own.
    const std::filesystem::path bin = artefacts / "fake-opener" / name;
    const std::filesystem::path opened = bin / "opened.txt";
    std::filesystem::create_directories(bin);
    std::filesystem::remove(opened);
    {
        std::ofstream opener(bin / "xdg-open");
        opener << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << opened.string() << "'; done\n";
    }
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);

    Session session(name, {.environment = {"PATH=" + bin.string() + ":/usr/bin:/bin"},
                           .profileFiles = {{"ads/house-banners.json", banners}},
                           .width = windowWidth,
                           .height = windowHeight});
    ASSERT_TRUE(session.window) << "no game window within 30 s";
    const GameWindow& window = *session.window;
    const Layout menu = Layout::ofMenuScreen({"PlayButton", "TwoPlayersButton", "StartGameButton"});
    const Layout table = Layout::ofGameScreen({"MenuButton", "QuitButton"});

    Image shot;
    ASSERT_TRUE(window.waitFor([&](const Image& s) { return showsButton(s, window, menu["PlayButton"]); }, 10s));
    EXPECT_FALSE(bannerBounds(window.capture())) << "the menu screen carries no banner";
    window.tap(menu.centreOf("PlayButton"));
    ASSERT_TRUE(window.waitFor([&](const Image& s) { return showsButton(s, window, menu["TwoPlayersButton"]); }, 10s));
    window.tap(menu.centreOf("TwoPlayersButton"));
    ASSERT_TRUE(window.waitFor([&](const Image& s) { return showsButton(s, window, menu["StartGameButton"]); }, 10s));
    window.tap(menu.centreOf("StartGameButton"));
    const bool shown = window.waitFor(
        [&](const Image& s) { return cardShare(s, window, table["Space12"]) > 0.45 && bannerBounds(s).has_value(); }, 15s,
        &shot);
    writePng(shot, artefacts / "screenshots" / (name + "-game-screen.png"));
    ASSERT_TRUE(shown) << "no game screen with its banner";

    // 960 x 150 design pixels from the top edge, centred: 480 x 75 window pixels from x 60.
    const Rect banner = *bannerBounds(shot);
    EXPECT_NEAR(banner.x, 60, 2);
    EXPECT_NEAR(banner.y, 0, 1);
    EXPECT_NEAR(banner.w, 480, 2);
    EXPECT_NEAR(banner.h, 75, 2);
    for (int cell = 0; cell < 25; ++cell) {
        const Rect area = window.toWindow(table["Space" + std::to_string(cell)]);
        EXPECT_EQ(shot.shareOf(area, isBanner), 0.0) << "the banner covers cell " << cell;
    }
    const Rect menuButton = window.toWindow(table["MenuButton"]);
    EXPECT_EQ(shot.shareOf(menuButton, isBanner), 0.0) << "the banner covers the menu button";

    window.tap({540, 75});
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (readAll(opened).empty() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(50ms);
    EXPECT_EQ(readAll(opened), std::string(bannerLink) + "\n") << "the opener gets the link whole, as one argument";

    window.tap(table.centreOf("MenuButton"));
    ASSERT_TRUE(window.waitFor([&](const Image& s) { return showsSecondaryButton(s, window, table["QuitButton"]); }, 10s))
        << "no in-game menu";
    window.tap(table.centreOf("QuitButton"));
    EXPECT_EQ(session.game->waitForExit(10s), std::optional<int>(0)) << "Quit did not end the game";
    const std::string log = readAll(session.log);
    EXPECT_NE(log.find("Ad has been clicked"), std::string::npos);
}

}  // namespace
}  // namespace test
