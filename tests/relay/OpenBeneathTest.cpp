// Opening a web root's files in process, both ways: with openat2 a link that stays inside the root is
// followed, and the walk for kernels without it follows none; neither ever opens what lies outside, nor
// anything but a regular file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "relay/OpenBeneath.h"

namespace {

namespace fs = std::filesystem;

TEST(OpenBeneath, OpensRegularFilesInsideTheRootAndNothingElse) {
    const fs::path base = fs::path(testing::TempDir()) / ("relay-open-" + std::to_string(getpid()));
    fs::remove_all(base);
    const fs::path root = base / "web";
    fs::create_directories(root / "sub");
    std::ofstream(base / "secret.txt") << "outside";
    std::ofstream(root / "index.html") << "inside";
    std::ofstream(root / "sub" / "page.txt") << "below";
    fs::create_symlink("sub/page.txt", root / "link-inside");
    fs::create_symlink("../secret.txt", root / "link-out");
    fs::create_symlink((base / "secret.txt").string(), root / "link-absolute");
    fs::create_symlink("..", root / "parent");
    fs::create_symlink("../sub", root / "sub" / "loop");
    ASSERT_EQ(mkfifo((root / "fifo").c_str(), 0600), 0);

    struct Case {
        std::string path;
        bool beneath;  // openBeneath opens it
        bool walk;     // openByWalk opens it
    };
    const int rootDirectory = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(rootDirectory, 0);
    for (const Case& each : {
             Case{"index.html", true, true},
             Case{"sub/page.txt", true, true},
             Case{"link-inside", true, false},
             Case{"sub/loop/page.txt", true, false},
             Case{"link-out", false, false},
             Case{"link-absolute", false, false},
             Case{"parent/secret.txt", false, false},
             Case{"../secret.txt", false, false},
             Case{"sub/../../secret.txt", false, false},
             Case{"/" + (base / "secret.txt").string(), false, false},
             Case{"sub", false, false},
             Case{"fifo", false, false},
             Case{"missing", false, false},
         }) {
        const std::optional<relay::OpenedFile> beneath = relay::openBeneath(root.string(), each.path);
        EXPECT_EQ(beneath.has_value(), each.beneath) << each.path;
        EXPECT_EQ(relay::openByWalk(rootDirectory, each.path).has_value(), each.walk) << each.path;
        if (beneath) {
            EXPECT_GT(beneath->size, 0u) << each.path;
        }
    }
    ::close(rootDirectory);
    fs::remove_all(base);
}

}  // namespace
