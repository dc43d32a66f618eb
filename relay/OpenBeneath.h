#pragma once
// Opening a file of the web root for reading without ever leaving the root, however its name was spelled
// and whatever links lie inside the root: the check is made by the kernel on the opened file, not on a
// name looked at before the open.

#include <cstdint>
#include <optional>
#include <string>

namespace relay {

// Owns one descriptor and closes it.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : descriptor_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return descriptor_; }
    bool isOpen() const { return descriptor_ >= 0; }
    int release();

private:
    int descriptor_ = -1;
};

// A regular file opened for reading, with what fstat said of it once open.
struct OpenedFile {
    FileDescriptor descriptor;
    std::uint64_t size = 0;
    std::uint64_t modifiedNanoseconds = 0;  // since the epoch
};

// `relative`: plain names joined by "/" (no ".", "..", empty or absolute part: see WebPath.h). Symbolic
// links are followed only while they stay inside `root` (openat2 with RESOLVE_BENEATH). Nothing when the
// file is missing, unreadable, outside the root, or not a regular file (a directory, a FIFO, a device).
std::optional<OpenedFile> openBeneath(const std::string& root, const std::string& relative);

// The walk used where the kernel has no openat2 (before Linux 5.6, or a filter that refuses the call):
// one name at a time, following no symbolic link at all, so a link inside the root is refused too.
std::optional<OpenedFile> openByWalk(int rootDirectory, const std::string& relative);

}  // namespace relay
