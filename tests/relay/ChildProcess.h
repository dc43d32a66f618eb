#pragma once
// A server program a test starts and stops by its pid: forked and executed with standard input and output
// on /dev/null, none of the test's descriptors, and killed should the test process die first.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace test {

// Asks `ready` every `step` until it says yes; false if it still says no after `limit`.
bool pollUntil(const std::function<bool()>& ready, std::chrono::milliseconds limit,
               std::chrono::milliseconds step = std::chrono::milliseconds(20));

class ChildProcess {
public:
    struct Wiring {
        int standardError = -1;           // where the child's standard error goes; the test's own when -1
        const char* directory = nullptr;  // where it runs; the test's own when none
    };

    ChildProcess() = default;
    // Stops what still runs (see stop).
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Runs `arguments` (the first a path); false, with a test failure, when there is no child to run it.
    bool start(std::vector<std::string> arguments, Wiring wiring);

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // The wait status once the end has been seen (by waitForExit, stop or kill).
    const std::optional<int>& waitStatus() const { return waitStatus_; }
    // The wait status once it has ended, or nothing if it still runs after `limit`.
    std::optional<int> waitForExit(std::chrono::milliseconds limit);
    void signal(int number);
    // SIGTERM, and SIGKILL when it has not ended after `limit`; false when it had to be killed.
    bool stop(std::chrono::milliseconds limit);
    // SIGKILL, and waits for the end: nothing it would do on its way out is done.
    void kill();

private:
    pid_t pid_ = -1;
    std::optional<int> waitStatus_;
};

}  // namespace test
