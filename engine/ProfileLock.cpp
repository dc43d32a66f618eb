/*
 * Takes an exclusive flock() on a file in the profile directory and holds it while the returned
 * object owns the descriptor. The winner writes its process id into the file; a refused caller
 * reads that id, then closes its own descriptor. Moving hands the descriptor on.
 */
#include "engine/ProfileLock.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace engine {
namespace {

// Gives 0 unless the whole first line is a positive number: "4312\n" yields 4312, "43x" or an
// empty file 0.
pid_t readHolder(int fd) {
    char text[32];
    const ssize_t size = ::pread(fd, text, sizeof text, 0);
    if (size <= 0) return 0;
    std::string_view digits(text, static_cast<std::size_t>(size));
    digits = digits.substr(0, digits.find('\n'));
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    return error == std::errc() && end == digits.data() + digits.size() && pid > 0 ? pid : 0;
}

// Only a courtesy for the message of a refused process: the lock holds whether or not this lands.
bool writeHolder(int fd) {
    const std::string text = std::to_string(::getpid()) + "\n";
    // Between these two calls the file is empty, so a refused process reading then gets 0.
    return ::ftruncate(fd, 0) == 0 && ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

}  // namespace

ProfileLock ProfileLock::take(const std::filesystem::path& profileDirectory) {
    ProfileLock lock;
    const std::filesystem::path file = profileDirectory / fileName;
    lock.fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock.fd < 0) {
        lock.failure = "cannot open " + file.string() + ": " + std::strerror(errno);
        return lock;
    }
    int locked = -1;
    do locked = ::flock(lock.fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked == 0) {
        lock.result = Outcome::taken;
        writeHolder(lock.fd);
        return lock;
    }
    if (errno == EWOULDBLOCK) {
        lock.result = Outcome::inUse;
        lock.holderId = readHolder(lock.fd);
    } else {
        lock.failure = "cannot lock " + file.string() + ": " + std::strerror(errno);
    }
    // Must come last: readHolder needs the descriptor, and close() may overwrite the errno used in
    // the message.
    lock.release();
    return lock;
}

// The source keeps no descriptor and reports failed, so its destructor cannot drop the moved lock.
ProfileLock::ProfileLock(ProfileLock&& other) noexcept
    : fd(std::exchange(other.fd, -1)),
      result(std::exchange(other.result, Outcome::failed)),
      holderId(other.holderId),
      failure(std::move(other.failure)) {}

ProfileLock& ProfileLock::operator=(ProfileLock&& other) noexcept {
    if (this != &other) {
        release();
        fd = std::exchange(other.fd, -1);
        result = std::exchange(other.result, Outcome::failed);
        holderId = other.holderId;
        failure = std::move(other.failure);
    }
    return *this;
}

ProfileLock::~ProfileLock() { release(); }

void ProfileLock::release() {
    if (fd >= 0) ::close(fd);  // closing the only descriptor of the open file drops the lock
    // Without this reset, a second release could close an unrelated file that reused the number.
    fd = -1;
}

}  // namespace engine
