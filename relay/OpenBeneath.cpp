#include "relay/OpenBeneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace relay {

FileDescriptor::~FileDescriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = other.release();
    }
    return *this;
}

int FileDescriptor::release() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor;
}

namespace {

// O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer. It changes nothing for a
// regular file, the only kind that is kept.
constexpr int fileFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

std::optional<OpenedFile> regularFile(FileDescriptor descriptor) {
    if (!descriptor.isOpen()) return std::nullopt;
    struct stat status{};
    if (::fstat(descriptor.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    OpenedFile file;
    file.descriptor = std::move(descriptor);
    file.size = static_cast<std::uint64_t>(status.st_size);
    file.modifiedNanoseconds = static_cast<std::uint64_t>(status.st_mtim.tv_sec) * 1000000000u +
                               static_cast<std::uint64_t>(status.st_mtim.tv_nsec);
    return file;
}

}  // namespace

std::optional<OpenedFile> openByWalk(int rootDirectory, const std::string& relative) {
    FileDescriptor directory;  // empty while the walk is still at the root
    std::size_t begin = 0;
    while (true) {
        const std::size_t slash = relative.find('/', begin);
        const std::string name = relative.substr(begin, slash == std::string::npos ? std::string::npos : slash - begin);
        if (name.empty() || name == "." || name == "..") return std::nullopt;
        const int from = directory.isOpen() ? directory.get() : rootDirectory;
        if (slash == std::string::npos) return regularFile(FileDescriptor(::openat(from, name.c_str(), fileFlags | O_NOFOLLOW)));
        FileDescriptor next(::openat(from, name.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY | O_NOFOLLOW));
        if (!next.isOpen()) return std::nullopt;
        directory = std::move(next);
        begin = slash + 1;
    }
}

std::optional<OpenedFile> openBeneath(const std::string& root, const std::string& relative) {
    // The root is opened for each file, so a web folder built again in its place is the one served.
    const FileDescriptor rootDirectory(::open(root.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY));
    if (!rootDirectory.isOpen() || relative.empty() || relative.front() == '/') return std::nullopt;
    open_how how{};
    how.flags = static_cast<std::uint64_t>(fileFlags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long opened = ::syscall(SYS_openat2, rootDirectory.get(), relative.c_str(), &how, sizeof how);
    if (opened >= 0) return regularFile(FileDescriptor(static_cast<int>(opened)));
    if (errno == ENOSYS || errno == EPERM) return openByWalk(rootDirectory.get(), relative);
    return std::nullopt;
}

}  // namespace relay
