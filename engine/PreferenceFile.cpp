/*
 * Keeps a preference text in a file on disk. Reading and writing go to the shared profile and
 * atomic-write helpers, while keeping a text aside renames or copies the file to a fresh, tagged
 * name beside it. Failures come back as text instead of being thrown by the file calls, which take
 * an error code.
 */
#include <chrono>
#include <string>
#include <system_error>

#include "engine/AtomicFile.h"
#include "engine/Log.h"
#include "engine/PreferencePlace.h"

namespace engine {
namespace {

// The tag and the clock's seconds are appended to the full path, so the result stays in the same
// directory. With tag "original" at second 500, prefs.json gives prefs.json.original-500, then
// prefs.json.original-500-1 if that exists.
std::filesystem::path asideName(const std::filesystem::path& path, std::string_view tag) {
    const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    std::string base = path.string();
    base += '.';
    base += tag;
    base += '-';
    base += std::to_string(stamp);
    std::filesystem::path candidate = base;
    for (int n = 1; std::filesystem::exists(candidate); ++n) candidate = base + "-" + std::to_string(n);
    return candidate;
}

class PreferenceFile final : public PreferencePlace {
public:
    explicit PreferenceFile(std::filesystem::path file) : path(std::move(file)) {}

    std::string name() const override { return path.string(); }
    std::string described() const override { return "Preferences file " + path.string(); }

    ProfileFileRead read() override { return readProfileFile(path); }

    std::string write(const std::string& text) override {
        std::error_code error;
        // The error is not examined here: the returned message comes from the write alone.
        std::filesystem::create_directories(path.parent_path(), error);
        return writeFileAtomically(path, text);
    }

    Kept keepAside(std::string_view tag, bool move) override {
        const std::filesystem::path aside = asideName(path, tag);
        std::error_code error;
        if (move) std::filesystem::rename(path, aside, error);
        else std::filesystem::copy_file(path, aside, error);
        if (error) return {{}, error.message()};
        return {aside.string(), {}};
    }

private:
    std::filesystem::path path;
};

}  // namespace

std::unique_ptr<PreferencePlace> preferenceFile(std::filesystem::path file, Log& log) {
    // Runs before the path is moved into the new object, since it still needs it.
    if (const int removed = removeStaleTemporaries(file); removed > 0)
        log.line("Removed " + std::to_string(removed) + " temporary preferences file" + (removed == 1 ? "" : "s") +
                 " left by saves that did not finish");
    return std::make_unique<PreferenceFile>(std::move(file));
}

}  // namespace engine
