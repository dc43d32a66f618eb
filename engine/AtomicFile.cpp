/*
 * Replaces a file's content in one step and clears up what interrupted replacements leave behind.
 * A write goes to a newly created sibling file, which is flushed, closed and renamed onto the
 * target; the directory is flushed last. The sibling matters because rename cannot cross file
 * systems. The sweep recognises leftovers by the same tag, digit set and suffix length that naming
 * uses, so these must change together.
 */
#include "engine/AtomicFile.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace engine {
namespace {

constexpr int creationAttempts = 100;
constexpr std::string_view temporaryTag = ".tmp-";
constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr std::size_t suffixDigits = 10;

std::filesystem::path temporaryNameFor(const std::filesystem::path& target, std::random_device& entropy) {
    std::uint64_t bits = (std::uint64_t{entropy()} << 32) ^ entropy() ^ static_cast<std::uint64_t>(::getpid());
    std::string suffix(temporaryTag);
    // Takes base 36 digits lowest first and pads with zeros, so the length is fixed: bits of 37
    // would give "1100000000".
    for (std::size_t i = 0; i < suffixDigits; ++i, bits /= 36) suffix += digits[bits % 36];
    std::filesystem::path temporary = target;
    temporary += suffix;
    return temporary;
}

// Creates a temporary beside the target that no one else has; -1 with errno set when none could be made.
int createTemporary(const std::filesystem::path& target, std::filesystem::path& temporary, unsigned mode) {
    std::random_device entropy;
    for (int attempt = 0; attempt < creationAttempts; ++attempt) {
        temporary = temporaryNameFor(target, entropy);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        // Only a name already taken is worth another draw; other errors, such as a missing
        // directory, return at once with errno intact for the caller's message.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool isTemporaryName(const std::string& name, const std::string& targetName) {
    const std::size_t prefix = targetName.size() + temporaryTag.size();
    // For "save.json" the prefix is 9 + 5 = 14, so only names of 24 characters pass. Testing the
    // length first keeps the later offsets within the name.
    if (name.size() != prefix + suffixDigits || !name.starts_with(targetName) ||
        name.compare(targetName.size(), temporaryTag.size(), temporaryTag) != 0)
        return false;
    return name.find_first_not_of(digits, prefix) == std::string::npos;
}

// So that the rename itself survives a crash; a directory that cannot be flushed costs nothing else.
void flushDirectoryOf(const std::filesystem::path& target) {
    const std::filesystem::path directory = target.has_parent_path() ? target.parent_path() : ".";
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string writeFileAtomically(const std::filesystem::path& target, std::string_view content, unsigned mode) {
    std::filesystem::path temporary;
    const int fd = createTemporary(target, temporary, mode);
    if (fd < 0) return "cannot create a temporary file beside " + target.string() + ": " + std::strerror(errno);

    std::string failure;
    const char* data = content.data();
    std::size_t left = content.size();
    // A write may accept only part of the data, so the loop advances and retries. Empty content
    // skips it and yields an empty file.
    while (left > 0 && failure.empty()) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) failure = "cannot write " + temporary.string() + ": " + std::strerror(errno);
        else {
            data += written;
            left -= static_cast<std::size_t>(written);
        }
    }
    // Must precede the rename, or a crash could leave the target's name on data that never reached
    // the disk.
    if (failure.empty() && ::fsync(fd) != 0) failure = "cannot flush " + temporary.string() + ": " + std::strerror(errno);
    // The close comes first in the condition so that the descriptor is released even after a
    // failure, while the earlier message is kept.
    if (::close(fd) != 0 && failure.empty()) failure = "cannot close " + temporary.string() + ": " + std::strerror(errno);
    if (failure.empty() && std::rename(temporary.c_str(), target.c_str()) != 0)
        failure = "cannot replace " + target.string() + ": " + std::strerror(errno);
    if (!failure.empty()) {
        ::unlink(temporary.c_str());
        return failure;
    }
    // Its outcome is not reported: the new content is already in place.
    flushDirectoryOf(target);
    return failure;
}

int removeStaleTemporaries(const std::filesystem::path& target) {
    const std::filesystem::path directory = target.has_parent_path() ? target.parent_path() : ".";
    const std::string targetName = target.filename().string();
    std::error_code error;
    std::filesystem::directory_iterator entries(directory, error);
    if (error) return 0;
    int removed = 0;
    // Stepped with an error code: a directory that fails while it is listed ends the sweep, never the start.
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::filesystem::directory_entry& entry = *entries;
        if (!isTemporaryName(entry.path().filename().string(), targetName)) continue;
        // Kept apart from the loop's error, so one unreadable entry doesn't end the sweep.
        std::error_code kindError;
        // is_regular_file follows links, hence the separate symlink test.
        if (!entry.is_regular_file(kindError) || entry.is_symlink(kindError)) continue;
        if (std::filesystem::remove(entry.path(), kindError)) ++removed;
    }
    return removed;
}

}  // namespace engine
