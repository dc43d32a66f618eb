#pragma once
// Log: the relay's lines, each stamped with the UTC time to the millisecond
// ("2026-12-23T22:10:05.123Z connection 7 opened from 127.0.0.1:40000"). The sink gets one whole line at a
// time, without its line break; pellandry-relay writes them to standard error.
//
// Lines never carry a token, and text that players chose (nicknames, game versions) only JSON-escaped.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace relay {

using LogSink = std::function<void(const std::string& line)>;

// A sink that writes each line to standard error with one write, so lines of two relays do not interleave.
LogSink standardErrorSink();

// "2026-12-23T22:10:05.123Z"
std::string utcTimestamp(std::chrono::system_clock::time_point time);

// The text as a JSON string, quotes included: safe to put in a line whatever a player typed.
std::string quoted(std::string_view text);

class Log {
public:
    explicit Log(LogSink sink) : sink(std::move(sink)) {}

    void write(std::string_view text) const;

private:
    LogSink sink;
};

}  // namespace relay
