#pragma once
// Writing a file whole: the content goes to a temporary file beside the target, is flushed to the disk,
// and is then renamed over the target, so readers and crashes see either the old file or the new one.
//
// The temporary's name is the target's followed by ".tmp-" and a suffix drawn for each write, and it is
// created only if no file of that name exists: two processes (or two devices of one process) saving the same
// file never write into one temporary, and the last rename wins whole. A failed write removes its temporary.

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// Returns an empty text on success, else what went wrong. `mode` is the new file's permissions before the
// umask: a file that holds a secret is made 0600, readable by its owner alone from the first byte on.
std::string writeFileAtomically(const std::filesystem::path& target, std::string_view content, unsigned mode = 0644);

// Removes the temporaries of `target` that writes killed midway left behind: regular files beside it named as
// this file's writes name them, nothing else. Only for a file no other process can be writing (its profile is
// locked by this one). Returns how many were removed.
int removeStaleTemporaries(const std::filesystem::path& target);

}  // namespace engine
