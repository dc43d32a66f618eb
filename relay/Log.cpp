/*
 * Turns each text into one stamped line and hands it to the sink, which adds the line break and
 * does the output.
 */
#include "relay/Log.h"

#include <cstdio>
#include <ctime>

#include <nlohmann/json.hpp>

namespace relay {

LogSink standardErrorSink() {
    return [](const std::string& line) {
        // Joined first, so that text and break leave in a single fwrite.
        const std::string whole = line + '\n';
        std::fwrite(whole.data(), 1, whole.size(), stderr);
        std::fflush(stderr);
    };
}

std::string utcTimestamp(std::chrono::system_clock::time_point time) {
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
    const std::time_t seconds = static_cast<std::time_t>(sinceEpoch.count() / 1000);
    // The remainder of the division above: 1500 ms gives 1 s and 500, printed as
    // 1970-01-01T00:00:01.500Z.
    const int millis = static_cast<int>(sinceEpoch.count() % 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[64];  // room for any year the integers can hold
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, millis);
    return text;
}

// Escapes line breaks and all non-ASCII characters, so the result stays on one line.
std::string quoted(std::string_view text) {
    // Replacing bad UTF-8 keeps a hostile byte sequence from making the dump throw.
    return nlohmann::json(std::string(text)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

void Log::write(std::string_view text) const {
    // An empty sink turns logging off.
    if (!sink) return;
    std::string line = utcTimestamp(std::chrono::system_clock::now());
    line += ' ';
    line += text;
    sink(line);
}

}  // namespace relay
