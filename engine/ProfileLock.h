#pragma once
// ProfileLock: one game process at a time on a profile directory.
//
// Two processes on one profile would each keep their own copy of the preferences and save it over the
// other's, and interleave their logs and analytics. So the game takes this lock before it uses a profile
// and gives up if another holder has it. The lock is flock() on the file "pellandry.lock" in the profile:
// the system drops it when its holder ends, however it ends, so a crash never leaves a stale lock behind,
// and a lock file left on disk means nothing by itself (it is never removed, since removing it while
// another process opens it would let two processes lock two different files). flock() belongs to the
// open file, not to the process, so a second ProfileLock of the same process is refused too, and the file
// is opened close-on-exec, so a program the game starts (the browser for a link) never inherits the lock.
// The holder writes its process id into the file, for the message of the one refused.

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace engine {

class ProfileLock {
public:
    enum class Outcome {
        taken,   // this object holds the profile until it is destroyed
        inUse,   // another holder has it
        failed,  // the lock file could not be opened or locked (see problem())
    };

    static constexpr const char* fileName = "pellandry.lock";

    // Tries once, without waiting. The directory must exist; the lock file is made in it when missing.
    static ProfileLock take(const std::filesystem::path& profileDirectory);

    ProfileLock(ProfileLock&& other) noexcept;
    ProfileLock& operator=(ProfileLock&& other) noexcept;
    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;
    ~ProfileLock();

    Outcome outcome() const { return result; }
    bool taken() const { return result == Outcome::taken; }
    // inUse: the holder's process id as it wrote it, 0 when unknown (it may not have written it yet).
    pid_t holder() const { return holderId; }
    // failed: what went wrong, naming the file.
    const std::string& problem() const { return failure; }

private:
    ProfileLock() = default;
    void release();

    int fd = -1;
    Outcome result = Outcome::failed;
    pid_t holderId = 0;
    std::string failure;
};

}  // namespace engine
