#pragma once
// Analytics: the standard events that a match reports, and the sink that records them on this device.
//
// The match controller reports through the interface only; which sink a device has is the program's
// choice (the game provides JsonLinesAnalytics; a test may provide its own).
//
// [Events] as JsonLinesAnalytics writes them, one JSON object per line, the "event" member first:
//   {"event":"gameStart","difficulty":-1,"numPlayers":2,"online":false,"platform":"Linux"}
//   {"event":"levelStart","levelIndex":1}
//   {"event":"levelComplete","levelIndex":1}
//   {"event":"gameOver"}
// The names and members above are the format that readers of analytics.jsonl rely on: extend it with
// new members, never rename one.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {
class App;
class Log;
}  // namespace engine

namespace services {

// What the game-start event carries.
struct GameStartParameters {
    std::int32_t difficulty;  // the computer's difficulty in a game against it, else -1
    std::int32_t numPlayers;
    bool online;
    std::string platform;  // the device's own platform name
};

class Analytics {
public:
    virtual ~Analytics() = default;
    virtual void gameStart(const GameStartParameters& parameters) = 0;
    virtual void levelStart(std::int32_t levelIndex) = 0;
    virtual void levelComplete(std::int32_t levelIndex) = 0;
    virtual void gameOver() = 0;
};

// The analytics sink of a device (app.service<Analytics>(); throws when the device has none).
Analytics& analytics(engine::App& app);

// Where a device keeps its analytics: analytics.jsonl in the profile directory; empty (memory only)
// for a device without one.
std::filesystem::path analyticsFile(const std::filesystem::path& profileDirectory);

// The default sink: appends each event to a file as one JSON line, and keeps this run's lines in memory.
//
// Each line is on disk when the call returns (the file is opened, appended to and closed per event;
// events are rare, a handful per round). Analytics must never disturb a game: a failure to write is
// logged once per sink and otherwise ignored, and the events are still kept in memory.
class JsonLinesAnalytics final : public Analytics {
public:
    // `file` empty: memory only.
    JsonLinesAnalytics(std::filesystem::path file, engine::Log& log);

    void gameStart(const GameStartParameters& parameters) override;
    void levelStart(std::int32_t levelIndex) override;
    void levelComplete(std::int32_t levelIndex) override;
    void gameOver() override;

    // The lines of this run, in the order reported (whether or not they reached the file).
    const std::vector<std::string>& lines() const { return recorded; }
    const std::filesystem::path& file() const { return path; }

private:
    void record(std::string line);

    std::filesystem::path path;
    engine::Log& log;
    std::vector<std::string> recorded;
    bool writeFailureLogged = false;
};

}  // namespace services
