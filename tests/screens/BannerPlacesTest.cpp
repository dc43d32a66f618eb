// The house banners that lead to a place of the game: a press on one in mid-match opens the place over
// the table, and closing it leaves the match as it was.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ScreenDriver.h"
#include "engine/TextLabel.h"
#include "match/Game.h"
#include "menus/PreferenceKeys.h"
#include "screens/ScreenNames.h"
#include "services/HouseBanners.h"
#include "tests/support/ProfileDir.h"

namespace {

TEST(BannerPlaces, ABannerThatLeadsToAPlaceOpensItOverTheTableAndTheMatchGoesOn) {
    const struct {
        const char* place;
        const char* panel;
        const char* close;
    } cases[] = {
        {"how-to-play", "HowToPlayScreen", "HowToPlayCloseButton"},
        {"statistics", "StatsScreen", "StatsCloseButton"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        test::ProfileDir ads;
        std::ofstream(ads.path / services::houseBannerFileName)
            << R"([{"text": "A place", "background": "#2F6B3A", "foreground": "#FFFFFF", "place": ")" << c.place << R"("}])";
        screens::DeviceOptions options;
        options.ads = true;
        options.houseBannerFolders = {ads.path};
        test::ScreenDriver device(1, options);
        device.app().prefs().setInt(menus::prefs::withDifficulty(menus::prefs::singlePlayerWins, 1), 3);
        device.startLocalGameFromMenus("TwoPlayersButton", "Ada", "Bea");
        ASSERT_TRUE(device.app().stepUntil([&] { return device.isShown("AdBanner"); }, 1.0 / 60, 120));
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

}  // namespace
