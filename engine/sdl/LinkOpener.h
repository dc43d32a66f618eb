#pragma once
// LinkOpener: starts the desktop's opener (xdg-open, found on PATH) for a web address.
//
// The address is the opener's one argument, passed straight to the program and never through a shell, so
// nothing in it is read as a command. The opener's processes are reaped as they end, without waiting.

#include <string>
#include <vector>

#include <sys/types.h>

namespace engine::sdl {

class LinkOpener {
public:
    LinkOpener() = default;
    ~LinkOpener();
    LinkOpener(const LinkOpener&) = delete;
    LinkOpener& operator=(const LinkOpener&) = delete;

    // False when the opener could not be started.
    bool open(const std::string& url);
    // Collects the openers that have ended.
    void reapFinished();

private:
    std::vector<pid_t> running;
};

}  // namespace engine::sdl
