// The house banners that lead to a place of the game: a press on one in mid-match opens the place over
// the table, and closing it leaves the match as it was.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "ScreenDriver.h"
#include "engine/Input.h"
#include "engine/TextLabel.h"
#include "match/Game.h"
#include "menus/PreferenceKeys.h"
#include "screens/ScreenNames.h"
#include "services/HouseBanners.h"
#include "tests/support/ProfileDir.h"

namespace {

// A local match with one house banner showing, which leads to `place`; three wins stand in the statistics.
struct BannerMatch {
    explicit BannerMatch(const std::string& place) {
        std::ofstream(ads.path / services::houseBannerFileName)
            << R"([{"text": "A place", "background": "#2F6B3A", "foreground": "#FFFFFF", "place": ")" << place << R"("}])";
        screens::DeviceOptions options;
        options.ads = true;
        options.houseBannerFolders = {ads.path};
        device = std::make_unique<test::ScreenDriver>(1, options);
        device->app().prefs().setInt(menus::prefs::withDifficulty(menus::prefs::singlePlayerWins, 1), 3);
        device->startLocalGameFromMenus("TwoPlayersButton", "Ada", "Bea");
        bannerShown = device->app().stepUntil([&] { return device->isShown("AdBanner"); }, 1.0 / 60, 120);
    }
    void press(engine::Key key) {
        device->app().input().pressKey(key);
        device->frame();
    }
    int cardsOnBoard() const {
        int count = 0;
        for (int cell = 0; cell < 25; ++cell) count += device->game().cardOnCell(cell) != nullptr ? 1 : 0;
        return count;
    }

    test::ProfileDir ads;
    std::unique_ptr<test::ScreenDriver> device;
    bool bannerShown = false;
};

struct Place {
    const char* place;
    const char* panel;
    const char* close;
};
constexpr Place places[] = {
    {"how-to-play", "HowToPlayScreen", "HowToPlayCloseButton"},
    {"statistics", "StatsScreen", "StatsCloseButton"},
};

TEST(BannerPlaces, ABannerThatLeadsToAPlaceOpensItOverTheTableAndTheMatchGoesOn) {
    for (const Place& c : places) {
        SCOPED_TRACE(c.place);
        BannerMatch match(c.place);
        test::ScreenDriver& device = *match.device;
        ASSERT_TRUE(match.bannerShown);
        ASSERT_FALSE(device.isShown(c.panel));

        device.tap("AdBanner");
        EXPECT_TRUE(device.isShown(c.panel));
        EXPECT_EQ(device.app().activeScreenName(), screens::gameScreen) << "the match is not left";
        if (std::string(c.place) == "statistics") {
            EXPECT_EQ(device.text("TotalWinsText"), "3");
        }
        device.tap(c.close);
        EXPECT_FALSE(device.isShown(c.panel));
        EXPECT_TRUE(device.game().roundInPlay());
    }
}

// While the place is open the keys work it, as they do a panel, and never reach the table beneath.
TEST(BannerPlaces, TheKeysWorkThePlaceAndLeaveTheTableBeneathAlone) {
    using engine::Key;
    for (const Place& c : places) {
        SCOPED_TRACE(c.place);
        BannerMatch match(c.place);
        test::ScreenDriver& device = *match.device;
        ASSERT_TRUE(match.bannerShown);
        const int before = match.cardsOnBoard();

        device.tap("AdBanner");
        ASSERT_TRUE(device.isShown(c.panel));
        for (Key key : {Key::down, Key::left, Key::backspace, Key::hint}) {
            match.press(key);
            EXPECT_EQ(match.cardsOnBoard(), before) << "no card is placed from under the panel";
            EXPECT_FALSE(device.game().placementOpen());
        }
        EXPECT_TRUE(device.isShown(c.panel)) << "the focus only moved: nothing is pressed by arrows";

        // Escape closes the place, and not by way of the in-game menu.
        match.press(Key::escape);
        EXPECT_FALSE(device.isShown(c.panel));
        EXPECT_FALSE(device.isShown("InGameMenuPanel"));

        // Enter presses the place's harmless way out (never the statistics' reset); then the table is
        // the keyboard's again.
        device.tap("AdBanner");
        ASSERT_TRUE(device.isShown(c.panel));
        match.press(Key::enter);
        EXPECT_FALSE(device.isShown(c.panel));
        EXPECT_FALSE(device.isShown("StatsResetConfirmPanel"));
        EXPECT_EQ(match.cardsOnBoard(), before);
        match.press(Key::enter);
        EXPECT_EQ(match.cardsOnBoard(), before + 1) << "the table plays again once the place is closed";
    }
}

}  // namespace
