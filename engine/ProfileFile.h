#pragma once
// Reading a file of the profile whole, or saying why it cannot be used. Whatever is found at the name (a
// link to a device, a pipe, a file grown without end) must not stall or swell the game: the file is opened
// without waiting, its kind is checked on the opened descriptor (so nothing can be swapped in between a look
// and the open), and no more than `cap` bytes are ever held.

#include <cstddef>
#include <filesystem>
#include <string>

namespace engine {

inline constexpr std::size_t maxProfileFileBytes = 1024 * 1024;

struct ProfileFileRead {
    enum class Outcome { read, missing, refused };
    Outcome outcome = Outcome::missing;
    std::string text;    // the content, when read
    std::string reason;  // why it cannot be used, when refused: "it is not a regular file", ...
};

ProfileFileRead readProfileFile(const std::filesystem::path& file, std::size_t cap = maxProfileFileBytes);

// "1 MiB", "64 KiB" or "4096 bytes": a cap as a message states it.
std::string sizeInWords(std::size_t bytes);

}  // namespace engine
