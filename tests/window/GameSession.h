#pragma once
// GameSession: the real game started in a window of an X server, on a fresh profile of its own under
// profiles/<name>, its log under logs/<name>.log and its screenshots under screenshots/<name>-*.png, so
// tests that run at the same time keep apart. Session is one such game alone on an X server of its own.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "XSession.h"

namespace test {

// Where the window tests keep their profiles, logs and screenshots: this build's folder, or the one that
// PELLANDRY_WINDOW_ARTEFACTS names, so that copies of one test run side by side keep apart.
std::filesystem::path windowArtefacts();

// How a game is started, beyond its profile and a window of the session's size.
struct GameStart {
    std::vector<std::string> arguments{};  // more of the command line ("--server", an address)
    std::vector<std::string> environment{};  // more of the environment, besides the display's and the leak rules
    // Files written into the fresh profile before the game starts, by their path in it.
    std::vector<std::pair<std::filesystem::path, std::string>> profileFiles{};
    int width = 600;  // wider than the design area's shape: the letterbox puts a bar at each side
    int height = 960;
};

class GameSession {
public:
    // Starts the game and waits (at most 30 s) for its window to show; `window` is empty if it never does.
    GameSession(const XServer& x, const std::string& name, const GameStart& start = {});

    void save(const Image& image, const std::string& step) const;
    // As GameWindow::waitFor; what the window showed instead is saved when it never shows what `holds` wants.
    bool waitToSee(const std::function<bool(const Image&)>& holds, std::chrono::milliseconds limit, const std::string& what,
                   Image* last = nullptr) const;
    // From the main menu to a game: Play, then `choice` (a button of the chooser), then the setup's Play;
    // each pressed once it shows (a failed assertion where one never does).
    void startFromTheMenus(const std::string& choice) const;
    // Waits (at most 20 s) for the turn cue in `cue` to show and then for the window to stand still;
    // `shot` is what it shows then.
    bool waitForTurnCue(const Rect& cue, Image& shot) const;

    std::string name;
    std::filesystem::path profile;  // the game's own log is pellandry.log in it
    std::filesystem::path log;      // what it writes to standard output and error
    std::unique_ptr<Process> game;
    std::optional<GameWindow> window;
};

// The X server comes first, so it is there for the game and outlives it.
struct OwnXServer {
    OwnXServer(const std::string& name, int width, int height);
    XServer x;
};

struct Session : OwnXServer, GameSession {
    explicit Session(const std::string& name, const GameStart& start = {})
        : OwnXServer(name, start.width, start.height), GameSession(x, name, start) {}
};

}  // namespace test
