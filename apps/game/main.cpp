// pellandry: the game in a window. The menu screen opens first; everything after that is the game's own.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "apps/game/Bench.h"
#include "apps/game/Options.h"
#include "apps/game/RoomServer.h"
#include "engine/App.h"
#include "screens/Device.h"
#include "screens/ScreenNames.h"

int main(int argc, char** argv) {
    const auto started = std::chrono::steady_clock::now();
    game::Options options;
    if (const auto status = game::parseOptions(argc, argv, options)) return *status;

    try {
        if (options.benchFrames > 0) return game::runBench(options, started);

        std::error_code failed;
        std::filesystem::create_directories(options.profile, failed);
        if (failed) {
            std::fprintf(stderr, "pellandry: cannot use the profile directory %s: %s\n", options.profile.c_str(),
                         failed.message().c_str());
            return 1;
        }
        auto window = engine::sdl::SdlBackend::open(options.window);
        const std::string described = window->describe();
        engine::AppOptions appOptions;
        appOptions.profileDirectory = options.profile;
        // Made before the device, so that it stops after the device's connection to it has closed.
        game::EmbeddedRelay localRelay;
        engine::App app(appOptions, std::move(window));
        app.log().line("Window: " + described);
        screens::setUpDevice(app);
        game::connectToRoomServer(app, options, localRelay);
        app.loadScreen(screens::menuScreen);
        app.run();
        return 0;
    } catch (const engine::sdl::DisplayUnavailable& error) {
        std::fprintf(stderr, "pellandry: %s\n", error.what());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pellandry: %s\n", error.what());
        return 1;
    }
}
