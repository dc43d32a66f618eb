// One game at a time on a profile: a second holder is refused, in this process or another, and a holder's
// end, however it ends, frees the profile.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/ProfileLock.h"
#include "tests/support/ProfileDir.h"

namespace {

using engine::ProfileLock;
using test::ProfileDir;

TEST(ProfileLock, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
    ProfileDir dir;
    std::optional<ProfileLock> first(ProfileLock::take(dir.path));
    ASSERT_TRUE(first->taken()) << first->problem();

    const ProfileLock second = ProfileLock::take(dir.path);
    EXPECT_EQ(second.outcome(), ProfileLock::Outcome::inUse);
    EXPECT_EQ(second.holder(), ::getpid()) << "the holder wrote its process id";

    // Moved, the lock stays held; destroyed, it is free.
    ProfileLock moved = std::move(*first);
    first.reset();
    EXPECT_EQ(ProfileLock::take(dir.path).outcome(), ProfileLock::Outcome::inUse);
    moved = ProfileLock::take(dir.path / "elsewhere-missing");
    EXPECT_TRUE(ProfileLock::take(dir.path).taken()) << "assigning over a lock lets go of it";
}

TEST(ProfileLock, AProcessThatDiesFreesTheProfile) {
    ProfileDir dir;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const ProfileLock held = ProfileLock::take(dir.path);
        const char answer = held.taken() ? 'y' : 'n';
        if (::write(ready[1], &answer, 1) != 1) ::_exit(2);
        ::pause();  // until killed: a crash, as far as the lock can tell
        ::_exit(0);
    }
    ::close(ready[1]);
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(answer, 'y');

    const ProfileLock refused = ProfileLock::take(dir.path);
    EXPECT_EQ(refused.outcome(), ProfileLock::Outcome::inUse);
    EXPECT_EQ(refused.holder(), child);

    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(std::filesystem::exists(dir.path / ProfileLock::fileName)) << "the file stays; it means nothing alone";
    EXPECT_TRUE(ProfileLock::take(dir.path).taken());
}

TEST(ProfileLock, AMissingDirectoryIsAFailureNamingTheFile) {
    ProfileDir dir;
    const ProfileLock lock = ProfileLock::take(dir.path / "missing");
    EXPECT_EQ(lock.outcome(), ProfileLock::Outcome::failed);
    EXPECT_NE(lock.problem().find((dir.path / "missing" / ProfileLock::fileName).string()), std::string::npos)
        << lock.problem();
    EXPECT_FALSE(std::filesystem::exists(dir.path / "missing")) << "taking a lock makes no directory";
}

}  // namespace
