#pragma once
// Log: the plain-line diagnostic log of one device.
//
// Lines are written exactly as given, one per line, to each sink that is switched on: standard error,
// a log file in the profile directory, and an in-memory record that tests read back.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Log {
public:
    struct Options {
        bool toStandardError = true;
        std::filesystem::path file;  // = none // appended to when set
        bool keepLines = false;       // record lines in memory for lines()
    };

    explicit Log(Options options);
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    void line(std::string_view text);
    void warning(std::string_view text);

    // The lines recorded so far (only when keepLines is on).
    const std::vector<std::string>& lines() const { return recorded; }
    void clearLines() { recorded.clear(); }
    bool contains(std::string_view text) const;
    std::size_t count(std::string_view text) const;

private:
    Options options;
    std::FILE* file = nullptr;
    std::vector<std::string> recorded;
};

}  // namespace engine
