#pragma once
// Setting up a device: the services every App of the game has (the room service, analytics) and the
// screens it can load. The game, the tools and the tests all start a device this way.

#include <filesystem>
#include <vector>

namespace engine {
class App;
}
namespace services {
enum class BannerPlace;
}

namespace screens {

struct DeviceOptions {
    // A banner on the game screen, from the ad service of the desktop (the game's own banners, looked for
    // in these folders in order). Off for tools and tests unless they ask.
    bool ads = false;
    std::vector<std::filesystem::path> houseBannerFolders;
    double adRefreshSeconds = 60;  // = 60 // real seconds between two banners
};

void setUpDevice(engine::App& app, const DeviceOptions& options = {});

// Opens a place that a house banner leads to, over the screen that shows the banner.
void openBannerPlace(engine::App& app, services::BannerPlace place);

}  // namespace screens
