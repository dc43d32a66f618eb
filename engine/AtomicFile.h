#pragma once
// Writing a file whole: the content goes to a temporary file beside the target, is flushed to the disk,
// and is then renamed over the target, so readers and crashes see either the old file or the new one.

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// Returns an empty text on success, else what went wrong.
std::string writeFileAtomically(const std::filesystem::path& target, std::string_view content);

}  // namespace engine
