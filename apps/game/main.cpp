// pellandry: the game in a window. The menu screen opens first; everything after that is the game's own.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "apps/game/Bench.h"
#include "apps/game/Options.h"
#include "apps/game/RoomServer.h"
#include "engine/App.h"
#include "engine/ProfileLock.h"
#include "screens/Device.h"
#include "screens/ScreenNames.h"

namespace {

// One game at a time on a profile: a second one would save its own copy of the settings and statistics
// over the first one's. False, after saying why, when the profile cannot be had.
bool lockProfile(const std::filesystem::path& profile, std::optional<engine::ProfileLock>& lock) {
    lock.emplace(engine::ProfileLock::take(profile));
    if (lock->taken()) return true;
    if (lock->outcome() == engine::ProfileLock::Outcome::inUse) {
        const std::string holder =
            lock->holder() > 0 ? " (process " + std::to_string(lock->holder()) + ")" : std::string();
        std::fprintf(stderr,
                     "pellandry: the profile %s is in use by another pellandry%s; close that game first, or give "
                     "this one a profile of its own with --profile DIR\n",
                     profile.c_str(), holder.c_str());
    } else {
        std::fprintf(stderr, "pellandry: cannot use the profile directory %s: %s\n", profile.c_str(),
                     lock->problem().c_str());
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const auto started = std::chrono::steady_clock::now();
    game::Options options;
    if (const auto status = game::parseOptions(argc, argv, options)) return *status;

    try {
        if (options.benchFrames > 0) return game::runBench(options, started);

        // A profile that exists is locked before the window opens, so a second game on it is refused even
        // without a display; a new one is made only once the window is open, so a failed start leaves no
        // empty folder behind.
        std::optional<engine::ProfileLock> profileLock;
        std::error_code failed;
        if (std::filesystem::exists(options.profile, failed) && !lockProfile(options.profile, profileLock)) return 1;
        auto window = engine::sdl::SdlBackend::open(options.window);
        if (!profileLock) {
            std::filesystem::create_directories(options.profile, failed);
            if (failed) {
                std::fprintf(stderr, "pellandry: cannot use the profile directory %s: %s\n", options.profile.c_str(),
                             failed.message().c_str());
                return 1;
            }
            if (!lockProfile(options.profile, profileLock)) return 1;
        }
        const std::string described = window->describe();
        engine::AppOptions appOptions;
        appOptions.profileDirectory = options.profile;
        // Made before the device, so that it stops after the device's connection to it has closed.
        game::EmbeddedRelay localRelay;
        engine::App app(appOptions, std::move(window));
        app.log().line("Window: " + described);
        screens::DeviceOptions device;
        device.ads = options.ads;
        device.houseBannerFolders = game::houseBannerFolders(options.profile);
        screens::setUpDevice(app, device);
        net::WebSocketConnection& connection = game::connectToRoomServer(app, options, localRelay);
        app.loadScreen(screens::menuScreen);
        app.run();
        game::leaveRoomBeforeQuitting(app, connection, localRelay);
        return 0;
    } catch (const engine::sdl::DisplayUnavailable& error) {
        std::fprintf(stderr, "pellandry: %s\n", error.what());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pellandry: %s\n", error.what());
        return 1;
    }
}
