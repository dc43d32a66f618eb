// The game's command line, run as a player runs it.

#include <gtest/gtest.h>

#include "XSession.h"

namespace test {
namespace {

const std::string game = PELLANDRY_GAME_PATH;
// The macro is a string literal, joined to its neighbours at compile time. With
// print_suppressions=0 LeakSanitizer doesn't list the suppressions it matched, a listing on
// standard error that would upset the tests below that count its lines.
const std::string leaks = "LSAN_OPTIONS=suppressions=" PELLANDRY_LEAK_SUPPRESSIONS ":print_suppressions=0";

TEST(GameCommandLine, HelpNamesEveryOption) {
    const CommandResult help = runCommand({game, "--help"}, {leaks});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option : {"--profile", "--windowed", "--fullscreen", "--bench-frames"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
}

TEST(GameCommandLine, WithoutADisplayItSaysSoInOneLineAndFails) {
    // Empty values count as unset.
    const CommandResult run = runCommand({game, "--profile", PELLANDRY_WINDOW_ARTEFACTS "/profiles/no-display"},
                                         {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", leaks});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.starts_with("pellandry: no display available")) << run.errors;
    // Together with the prefix check above, one newline means the message is the whole of standard
    // error: a further line from a library or a sanitizer fails the test even when the message is
    // right.
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
}

// DISPLAY is set this time, so the game can't decide by looking for an empty variable; it has to
// fail at connecting. This relies on no X server running as number 999.
TEST(GameCommandLine, AnUnreachableDisplayIsNoDisplay) {
    const CommandResult run = runCommand({game, "--profile", PELLANDRY_WINDOW_ARTEFACTS "/profiles/no-display"},
                                         {"DISPLAY=:999", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", leaks});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.starts_with("pellandry: no display available")) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
}

TEST(GameCommandLine, AMalformedWindowSizeIsAUsageError) {
    const CommandResult run = runCommand({game, "--windowed", "600by960"}, {leaks});
    // Exit code 2 keeps a mistyped option apart from the 1 of a missing display.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.errors.find("WxH"), std::string::npos) << run.errors;
}

}  // namespace
}  // namespace test
