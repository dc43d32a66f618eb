/*
 * Turns the command line and a few environment variables into an Options value, and works out the
 * folders that follow from it. Parsing goes in two steps: CLI11 checks the arguments and fills
 * some fields directly, then the code after it settles what depends on several sources, such as
 * the profile, the room server and the window size. A caller should use the Options only when
 * parsing returns no exit status, since a failed parse may already have filled some fields.
 */
#include "apps/game/Options.h"

#include "net/TrustedAuthorities.h"
#include "net/wire/ServerAddress.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <system_error>

namespace game {

// A variable that is set but empty counts as unset. With XDG_DATA_HOME=/data the result is
// /data/pellandry, whatever HOME says. The directory is only named here, not created.
std::filesystem::path defaultProfile() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data != '\0')
        return std::filesystem::path(data) / "pellandry";
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return std::filesystem::path(home) / ".local" / "share" / "pellandry";
    return std::filesystem::current_path() / "pellandry-profile";
}

// The folders are not checked for existence, so a caller must expect some to be absent.
std::vector<std::filesystem::path> houseBannerFolders(const std::filesystem::path& profile) {
    std::vector<std::filesystem::path> folders{profile / "ads"};
    std::error_code failed;
    // The error code form keeps a failed lookup from throwing; the list then holds the profile's
    // folder alone.
    const std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (!failed) {
        folders.push_back(binary.parent_path() / "ads");
        // A binary at /opt/bin/pellandry gives /opt/bin/ads above and /opt/share/pellandry/ads
        // here.
        folders.push_back(binary.parent_path().parent_path() / "share" / "pellandry" / "ads");
    }
    return folders;
}

// An empty result means carry on; 0 follows a request such as --help, and 2 a usage error on the
// command line or in PELLANDRY_SERVER.
std::optional<int> parseOptions(int argc, char** argv, Options& options) {
    CLI::App cli{"Pellandry: cribbage hands on a five-by-five grid, against the computer or a friend.", "pellandry"};
    std::string profile;
    std::string windowed;
    cli.add_option("--profile", profile,
                   "Directory that keeps this player's settings, statistics, analytics and log; two windows with "
                   "two profiles are two players (default: $XDG_DATA_HOME/pellandry, else ~/.local/share/pellandry)")
        ->type_name("DIR");
    auto* windowedOption =
        cli.add_option("--windowed", windowed,
                       "Open a window of W by H pixels, such as 540x960 (default: a portrait window as tall as the "
                       "display allows); the game is letterboxed inside it")
            ->check(CLI::Validator(
                [](const std::string& text) {
                    // Each side has two to five digits and no leading zero, so 10 to 99999. The
                    // conversion after parsing relies on this: both numbers exist and fit an int.
                    const std::regex size(R"(([1-9][0-9]{1,4})x([1-9][0-9]{1,4}))");
                    return std::regex_match(text, size) ? std::string{} : "expected WxH, such as 540x960";
                },
                ""))
            ->type_name("WxH");
    // Given together with --windowed, this is a usage error.
    cli.add_flag("--fullscreen", options.window.fullscreen, "Fill the whole display (the game is letterboxed inside it)")
        ->excludes(windowedOption);
    cli.add_flag("--software-renderer", options.window.softwareRenderer,
                 "Draw with SDL's software renderer even when an accelerated one is available");
    cli.add_option("--bench-frames", options.benchFrames,
                   "Measure, then exit: the time from start to the first drawn frame of the menu screen, the share "
                   "of a core the open menu takes, and the mean and median time to draw one frame of a game in "
                   "mid-round over N frames (settings in memory, the profile is not touched)")
        ->check(CLI::PositiveNumber)
        ->type_name("N");
    // Kept apart from options.server, which already holds the default address, so that empty can
    // mean "not given".
    std::string server;
    cli.add_option("--server", server,
                   "The room server of online games, as ws://HOST:PORT, or wss://HOST:PORT for TLS (its certificate "
                   "and host name checked against the system's store); also read from the environment variable "
                   "PELLANDRY_SERVER (default: ws://127.0.0.1:4121, and when nothing answers there the game runs "
                   "a room server of its own on that address, for other windows on this machine)")
        ->check(CLI::Validator(
            [](const std::string& text) {
                return net::wire::parseServerAddress(text) ? std::string{} : std::string("expected ") + net::wire::serverAddressForm;
            },
            ""))
        ->type_name("URL");
    cli.add_option("--tls-ca", options.tlsCa,
                   "A PEM file of certificate authorities to trust for a wss:// room server, besides the system's "
                   "store: for a relay whose certificate a private authority signed")
        ->check(CLI::Validator(CLI::ExistingFile).description(""))
        ->check(CLI::Validator(net::trustedAuthorityProblem, ""))
        ->type_name("FILE");
    bool noAds = false;
    cli.add_flag("--no-ads", noAds,
                 "Show no banner on the game screen (for people who build the game for themselves); otherwise the "
                 "game shows its own banners, from house-banners.json in the profile's ads folder or the game's");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // CLI11 prints the help or the error here; its various error codes all become 2.
        return cli.exit(error) == 0 ? 0 : 2;
    }
    options.profile = profile.empty() ? defaultProfile() : std::filesystem::path(profile);
    options.ads = !noAds;
    // The command line wins: with --server given, PELLANDRY_SERVER is not even read, so a bad
    // value there does no harm.
    if (server.empty()) {
        if (const char* fromEnvironment = std::getenv("PELLANDRY_SERVER"); fromEnvironment != nullptr && *fromEnvironment) {
            // The option's own check sees only command line values, so the environment's text
            // needs the same test here.
            if (!net::wire::parseServerAddress(fromEnvironment)) {
                std::fprintf(stderr, "pellandry: PELLANDRY_SERVER: expected %s\n", net::wire::serverAddressForm);
                return 2;
            }
            server = fromEnvironment;
        }
    }
    // Naming the default address explicitly still sets serverGiven, which comparing addresses
    // could not show.
    if (!server.empty()) {
        options.server = server;
        options.serverGiven = true;
    }
    if (!windowed.empty()) {
        // For 540x960 the x is at index 3, so the width is read from "540" and the height from
        // "960".
        const auto x = windowed.find('x');
        options.window.width = std::stoi(windowed.substr(0, x));
        options.window.height = std::stoi(windowed.substr(x + 1));
    }
    return std::nullopt;
}

}  // namespace game
