#include "engine/ProfileFile.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace {

ProfileFileRead refused(std::string reason) {
    return {ProfileFileRead::Outcome::refused, {}, std::move(reason)};
}

// Closes the descriptor on every way out.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::string sizeInWords(std::size_t bytes) {
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
    return std::to_string(bytes) + " bytes";
}

ProfileFileRead readProfileFile(const std::filesystem::path& file, std::size_t cap) {
    // Without O_NONBLOCK a pipe at the name would hold the open until someone writes to it.
    const Descriptor in{::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (in.fd < 0) {
        if (errno == ENOENT) return {};
        return refused(std::string("it could not be opened (") + std::strerror(errno) + ")");
    }
    struct stat kind {};
    if (::fstat(in.fd, &kind) != 0) return refused(std::string("it could not be looked at (") + std::strerror(errno) + ")");
    if (!S_ISREG(kind.st_mode)) return refused("it is not a regular file");
    const std::string tooLarge = "it is larger than " + sizeInWords(cap);
    if (static_cast<std::uintmax_t>(kind.st_size) > cap) return refused(tooLarge);

    // The size may change under us (a file still being written): read to the end, one byte past the cap at most.
    ProfileFileRead read{ProfileFileRead::Outcome::read, {}, {}};
    read.text.resize(cap + 1);
    std::size_t held = 0;
    while (held < read.text.size()) {
        const ssize_t got = ::read(in.fd, read.text.data() + held, read.text.size() - held);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return refused(std::string("it could not be read (") + std::strerror(errno) + ")");
        if (got == 0) break;
        held += static_cast<std::size_t>(got);
    }
    if (held > cap) return refused(tooLarge);
    read.text.resize(held);
    return read;
}

}  // namespace engine
