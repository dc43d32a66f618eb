/*
 * Starts xdg-open as a child process for an address and keeps its process id until a later call or
 * the destructor finds it ended.
 */
#include "engine/sdl/LinkOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>

extern char** environ;

namespace engine::sdl {

LinkOpener::~LinkOpener() { reapFinished(); }

bool LinkOpener::open(const std::string& url) {
    reapFinished();
    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    running.push_back(child);
    return true;
}

void LinkOpener::reapFinished() {
    std::erase_if(running, [](pid_t child) {
        int status = 0;
        const pid_t ended = waitpid(child, &status, WNOHANG);
        // Zero means the child still runs and stays listed; an error drops it too.
        return ended == child || ended < 0;
    });
}

}  // namespace engine::sdl
