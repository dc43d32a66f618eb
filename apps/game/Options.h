#pragma once
// The game's command line: `pellandry [--profile DIR] [--windowed WxH] [--fullscreen] [--server URL]
// [--tls-ca FILE]`, and
// the figures of `--bench-frames N`.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/sdl/SdlBackend.h"

namespace game {

struct Options {
    std::filesystem::path profile;  // = $XDG_DATA_HOME/pellandry, or ~/.local/share/pellandry
    engine::sdl::WindowOptions window;
    int benchFrames = 0;            // = 0 // 0: play; N: measure N frames and exit
    std::string server = "ws://127.0.0.1:4121";  // the room server of online games
    bool serverGiven = false;       // by --server or PELLANDRY_SERVER: never start a relay of our own then
    std::string tlsCa;              // --tls-ca: a PEM file of authorities trusted for wss:// besides the system's
    bool ads = true;                // = true // --no-ads: no banner on the game screen
};

// Parses the command line. Returns the exit status when the program should stop at once (help, or a
// usage error, already reported).
std::optional<int> parseOptions(int argc, char** argv, Options& options);

// The profile directory a player has when none is given.
std::filesystem::path defaultProfile();

// Where the game's own banners are looked for, in order: the profile's "ads" folder, then the one beside
// the binary (a build tree), then the install's share/pellandry/ads.
std::vector<std::filesystem::path> houseBannerFolders(const std::filesystem::path& profile);

}  // namespace game
