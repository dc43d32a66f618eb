#pragma once
// XSession: a private X server (Xvfb) with the real game in it, driven from outside as a person would,
// through the X server: pointer moves, clicks and key presses by xdotool, pixels read back by xwd.
//
// Everything started here is ended by its owner's destructor (so even a failed assertion leaves no
// process behind), and is also told to end should this test process die first. Every wait is bounded.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Screenshot.h"

namespace test {

using namespace std::chrono_literals;

// A program started in the background; stopped (TERM, then KILL) when this goes.
class Process {
public:
    Process(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment,
            const std::filesystem::path& outputFile, int passDescriptor = -1);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool running();
    int processId() const { return pid; }
    // Waits for the program to end; its exit status, or none if it is still running after `limit`.
    std::optional<int> waitForExit(std::chrono::milliseconds limit);
    void stop();

private:
    int pid = -1;
    std::optional<int> status;
};

struct CommandResult {
    int exitCode = -1;  // -1: did not end in time (and was killed)
    std::string output;  // standard output
    std::string errors;  // standard error
};

// Runs a program to its end, at most `limit`.
CommandResult runCommand(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment,
                         std::chrono::milliseconds limit = 20s);

class XServer {
public:
    XServer(int width, int height, const std::filesystem::path& logFile);
    const std::string& display() const { return name; }
    std::vector<std::string> environment() const { return {"DISPLAY=" + name}; }

private:
    std::string name;
    std::unique_ptr<Process> server;
};

// The game's window on the X server, found by its title (and by its process, when several games share the
// server) once it is shown.
class GameWindow {
public:
    GameWindow(const XServer& x, std::string windowId, int width, int height)
        : server(&x), id(std::move(windowId)), windowWidth(width), windowHeight(height) {}

    // Waits for a window titled "Pellandry" to be shown and to have drawn something but black; with
    // `ownerProcess`, only a window of that process counts.
    static std::optional<GameWindow> waitForWindow(const XServer& x, std::chrono::milliseconds limit,
                                                   std::optional<int> ownerProcess = std::nullopt);

    Image capture() const;
    // A press and release at a point of the design area (1080 x 1920, or 1920 x 1080 in a wide window; y
    // down), mapped through the window's letterbox.
    void tap(Vec2 design) const;
    // A press at `from`, the pointer moved in steps to `to`, and a release there.
    void drag(Vec2 from, Vec2 to) const;
    void type(const std::string& text) const;
    // Key presses by their X names ("Return", "Tab", "shift+Tab", "Escape", "Right"), in order.
    void keys(const std::vector<std::string>& names, int delayMs = 30) const;
    // Puts the window's top left corner at a point of the X screen (there is no window manager to place it).
    void moveTo(int left, int top) const;
    // Resizes the window, as a person dragging its corner does; the game turns its design area to fit.
    void resize(int width, int height);
    // The design area the game lays out for this window: on its side when the window is wider than tall.
    Vec2 designArea() const;
    // The window pixel that shows a design-area point.
    Vec2 toWindow(Vec2 design) const;
    Rect toWindow(const Rect& design) const;
    // Polls the window until `holds` is true of a capture, at most `limit`; the last capture in `last`.
    bool waitFor(const std::function<bool(const Image&)>& holds, std::chrono::milliseconds limit, Image* last = nullptr) const;
    // Waits until two captures in a row are the same (nothing moving), at most `limit`.
    bool waitForStillness(std::chrono::milliseconds limit, Image* last = nullptr) const;

private:
    void xdotool(std::vector<std::string> arguments) const;

    const XServer* server;
    std::string id;
    int windowWidth;
    int windowHeight;
};

}  // namespace test
