// Files written whole: what two writers at once, a stale temporary and a failed write leave on the disk.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/AtomicFile.h"
#include "tests/support/ProfileDir.h"

namespace fs = std::filesystem;

namespace {

using test::ProfileDir;

std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(AtomicFile, TwoWritersOfOneFileNeverShareATemporary) {
    ProfileDir dir;
    const fs::path target = dir.path / "prefs.json";
    // Long enough that a shared temporary would be caught half-written or renamed away under the other.
    const std::string first(64 * 1024, 'a');
    const std::string second(48 * 1024, 'b');
    std::vector<std::string> failures[2];
    const auto writer = [&](int which) {
        for (int i = 0; i < 100; ++i) {
            const std::string failure = engine::writeFileAtomically(target, which == 0 ? first : second);
            if (!failure.empty()) failures[which].push_back(failure);
        }
    };
    std::thread one(writer, 0);
    std::thread two(writer, 1);
    one.join();
    two.join();
    EXPECT_TRUE(failures[0].empty()) << failures[0].front();
    EXPECT_TRUE(failures[1].empty()) << failures[1].front();
    const std::string last = contentOf(target);
    EXPECT_TRUE(last == first || last == second) << "a torn file of " << last.size() << " bytes";
    EXPECT_EQ(dir.filesStartingWith("prefs.json.tmp"), std::vector<fs::path>{});
}

TEST(AtomicFile, AFileInTheWayOfATemporaryIsLeftAlone) {
    ProfileDir dir;
    const fs::path target = dir.path / "prefs.json";
    // What an older game left after a crash, or another process's save in flight.
    { std::ofstream(dir.path / "prefs.json.tmp") << "someone else's"; }
    EXPECT_EQ(engine::writeFileAtomically(target, "{}\n"), "");
    EXPECT_EQ(contentOf(target), "{}\n");
    EXPECT_EQ(contentOf(dir.path / "prefs.json.tmp"), "someone else's");
}

TEST(AtomicFile, AFailedWriteLeavesNoTemporaryAndSaysWhy) {
    ProfileDir dir;
    // A directory (not empty) where the file should be: the rename fails after the temporary was written.
    fs::create_directories(dir.path / "prefs.json" / "inside");
    const std::string failure = engine::writeFileAtomically(dir.path / "prefs.json", "{}\n");
    EXPECT_NE(failure.find("cannot replace " + (dir.path / "prefs.json").string()), std::string::npos) << failure;
    EXPECT_EQ(dir.filesStartingWith("prefs.json.tmp"), std::vector<fs::path>{});

    const std::string missing = engine::writeFileAtomically(dir.path / "no-such-folder" / "prefs.json", "{}\n");
    EXPECT_NE(missing.find("cannot create a temporary file beside"), std::string::npos) << missing;
}

}  // namespace
