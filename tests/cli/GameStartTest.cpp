// The game binary's start, where it touches the profile: a profile in use is refused before any window
// opens, and a start that fails for want of a display leaves no profile folder behind.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/ProfileLock.h"
#include "tests/support/ProfileDir.h"

namespace {

namespace fs = std::filesystem;
using test::ProfileDir;

std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct GameRun {
    int status = -1;
    std::string errors;
};

// Without any display, so that only what comes before the window is reached.
GameRun startWithoutDisplay(const fs::path& profile, const std::string& arguments = "") {
    const fs::path errors = fs::path(::testing::TempDir()) / ("pellandry-start-" + std::to_string(::getpid()));
    const std::string command = std::string("env DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER= "
                                            "LSAN_OPTIONS=suppressions=" PELLANDRY_LEAK_SUPPRESSIONS
                                            ":print_suppressions=0 '") +
                                PELLANDRY_GAME_PATH + "' --profile '" + profile.string() + "' " + arguments + " 2>'" +
                                errors.string() + "' </dev/null >/dev/null";
    const int status = std::system(command.c_str());
    GameRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.errors = readFile(errors);
    fs::remove(errors);
    return run;
}

TEST(GameStart, AProfileInUseIsRefusedBeforeTheWindow) {
    ProfileDir dir;
    const engine::ProfileLock held = engine::ProfileLock::take(dir.path);
    ASSERT_TRUE(held.taken()) << held.problem();

    const GameRun second = startWithoutDisplay(dir.path);
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.errors, "pellandry: the profile " + dir.path.string() + " is in use by another pellandry (process " +
                                 std::to_string(::getpid()) +
                                 "); close that game first, or give this one a profile of its own with --profile DIR\n");
}

TEST(GameStart, AFailedStartLeavesNoProfileFolderBehind) {
    ProfileDir dir;
    const fs::path profile = dir.path / "new-player";
    const GameRun run = startWithoutDisplay(profile);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.errors.starts_with("pellandry: no display available")) << run.errors;
    EXPECT_FALSE(fs::exists(profile));

    // A profile that exists is not in use once its game has ended.
    fs::create_directories(profile);
    EXPECT_TRUE(startWithoutDisplay(profile).errors.starts_with("pellandry: no display available"));
    EXPECT_TRUE(engine::ProfileLock::take(profile).taken());
}

// A file of authorities that cannot serve is refused as any bad option is, rather than failing every
// connection later.
TEST(GameStart, AnAuthorityFileWithoutPemCertificatesIsRefusedAtStart) {
    ProfileDir dir;
    const fs::path notPem = dir.path / "authority.der";
    std::ofstream(notPem) << "not a certificate\n";
    const GameRun run = startWithoutDisplay(dir.path / "player", "--tls-ca '" + notPem.string() + "'");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("--tls-ca: " + notPem.string() + " holds no certificate in PEM form"), std::string::npos)
        << run.errors;
    EXPECT_FALSE(fs::exists(dir.path / "player"));
}

}  // namespace
