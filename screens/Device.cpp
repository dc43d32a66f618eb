/*
 * Gives an app its services and then registers the screens it can load. Ads are provided only on
 * request and the match shelf only when there is a profile directory, so code that looks these up
 * must allow for their absence. A house banner leads back here through a callback, which opens the
 * place on the active screen's menu controller.
 */
#include "screens/Device.h"

#include "engine/App.h"
#include "engine/MainView.h"
#include "menus/MainMenuController.h"
#include "net/Multiplayer.h"
#include "records/MatchShelf.h"
#include "screens/GameScreen.h"
#include "screens/MenuScreen.h"
#include "screens/ScreenNames.h"
#include "services/AdService.h"
#include "services/Analytics.h"
#include "services/HouseAds.h"

namespace screens {

void openBannerPlace(engine::App& app, services::BannerPlace place) {
    // The menu screen's own controller, or the game screen's copy of its rules and statistics.
    auto* places = app.findFirstActive<menus::MainMenuController>();
    // Not every screen has the controller: the empty screen, for one, builds only a view. The
    // request is then logged and dropped.
    if (places == nullptr) {
        app.log().warning("A banner leads to " + std::string(services::bannerPlaceName(place)) + ", which this screen has not");
        return;
    }
    switch (place) {
        case services::BannerPlace::howToPlay: places->howToPlay(); break;
        case services::BannerPlace::statistics: places->viewStats(); break;
    }
}

void setUpDevice(engine::App& app, const DeviceOptions& options) {
    app.provide<net::Multiplayer>(std::make_shared<net::Multiplayer>(app));
    if (options.ads) {
        // The game screen adds its banner only when it finds both these settings and the ad
        // service, so the two are provided together.
        app.provide<services::AdProjectSettings>(std::make_shared<services::AdProjectSettings>(services::builtInAdSettings()));
        // The callback holds app by reference, so it must not be called after the app is gone.
        app.provide<services::AdService>(std::make_shared<services::HouseAdService>(
            app, services::HouseAdSettings{options.houseBannerFolders, options.adRefreshSeconds,
                                           [&app](services::BannerPlace place) { openBannerPlace(app, place); }}));
    }
    app.provide<services::Analytics>(std::make_shared<services::JsonLinesAnalytics>(
        services::analyticsFile(app.options().profileDirectory), app.log()));
    // Without a profile directory there is no folder for matches, so nothing is cleaned up and no
    // shelf is provided. Otherwise the leftovers go first, before anything can write through this
    // app's shelf.
    if (!app.options().profileDirectory.empty()) {
        const std::filesystem::path matches = app.options().profileDirectory / "matches";
        // The profile is this process's by now, as it is when the preferences clear their own.
        if (const int removed = records::removeUnfinishedWrites(matches); removed > 0)
            app.log().line("Removed " + std::to_string(removed) + " unfinished writes of match records");
        app.provide<records::MatchShelf>(records::folderShelf(matches));
    }
    app.registerScreen(menuScreen, buildMenuScreen);
    app.registerScreen(gameScreen, buildGameScreen);
    app.registerScreen(emptyScreen, [](engine::App&, engine::Node& root) {
        root.createChild("Main View").addComponent<engine::MainView>();
    });
}

}  // namespace screens
