/*
 * Writes a line to whichever sinks are switched on; a log file that can't be opened leaves its
 * pointer null and the other sinks working.
 */
#include "engine/Log.h"

#include <algorithm>

namespace engine {

Log::Log(Options opts) : options(std::move(opts)) {
    if (!options.file.empty()) {
        // Taking an error code stops a failed directory from throwing; the fopen below then shows
        // the result.
        std::error_code ignored;
        std::filesystem::create_directories(options.file.parent_path(), ignored);
        file = std::fopen(options.file.c_str(), "a");
        if (file == nullptr && options.toStandardError)
            std::fprintf(stderr, "warning: cannot open log file %s\n", options.file.c_str());
    }
}

Log::~Log() {
    if (file != nullptr) std::fclose(file);
}

void Log::line(std::string_view text) {
    if (options.toStandardError) std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    if (file != nullptr) {
        std::fprintf(file, "%.*s\n", static_cast<int>(text.size()), text.data());
        // Flushed line by line, so earlier lines survive a crash.
        std::fflush(file);
    }
    if (options.keepLines) recorded.emplace_back(text);
}

void Log::warning(std::string_view text) { line(std::string("warning: ").append(text)); }

bool Log::contains(std::string_view text) const { return count(text) > 0; }

std::size_t Log::count(std::string_view text) const {
    // Compares whole lines: "x" doesn't match a recorded "warning: x".
    return static_cast<std::size_t>(std::count(recorded.begin(), recorded.end(), text));
}

}  // namespace engine
