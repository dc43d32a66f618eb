#include "engine/AtomicFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace engine {

std::string writeFileAtomically(const std::filesystem::path& target, std::string_view content) {
    std::filesystem::path temporary = target;
    temporary += ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return "cannot create " + temporary.string() + ": " + std::strerror(errno);

    std::string failure;
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0 && failure.empty()) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) failure = "cannot write " + temporary.string() + ": " + std::strerror(errno);
        else {
            data += written;
            left -= static_cast<std::size_t>(written);
        }
    }
    if (failure.empty() && ::fsync(fd) != 0) failure = "cannot flush " + temporary.string() + ": " + std::strerror(errno);
    ::close(fd);
    if (failure.empty() && std::rename(temporary.c_str(), target.c_str()) != 0)
        failure = "cannot replace " + target.string() + ": " + std::strerror(errno);
    if (!failure.empty()) ::unlink(temporary.c_str());
    return failure;
}

}  // namespace engine
