#pragma once
// Runs the pellandry-relay program (its path comes in PELLANDRY_RELAY_PATH) on a free loopback port and
// collects what it writes to standard error, line by line, on a thread of its own. The destructor stops the
// relay by its pid (SIGTERM, then SIGKILL when it does not go) and fails the test if the relay did not exit
// 0 or a sanitizer reported anything, so every test also checks a clean shutdown and no relay outlives it.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/relay/ChildProcess.h"

namespace test {

class RelayProcess {
public:
    // For a test of a relay that must refuse to start: no failure when it does not, and its exit then
    // counts as expected.
    struct MayFail {};
    static constexpr MayFail mayFail{};

    // Starts `pellandry-relay --listen 127.0.0.1:0 <options>` (without that --listen when the options have
    // one, and with --threads $PELLANDRY_RELAY_THREADS when that is set and the options have none) and waits
    // for its listening line.
    explicit RelayProcess(const std::vector<std::string>& options = {});
    RelayProcess(const std::vector<std::string>& options, MayFail);
    // For a test that must know the port before the relay starts (to give it as the relay's public URL):
    // the options for a free port, tried again on another when something else took that one first.
    static std::unique_ptr<RelayProcess> onFreePort(const std::function<std::vector<std::string>(std::uint16_t)>& optionsFor);
    ~RelayProcess();
    RelayProcess(const RelayProcess&) = delete;
    RelayProcess& operator=(const RelayProcess&) = delete;

    bool started() const { return port_ != 0; }
    std::uint16_t port() const { return port_; }
    pid_t pid() const { return child_.pid(); }

    // Sends a signal; the destructor then only waits for the exit and no longer judges it.
    void signal(int number);
    // The wait status once the process has ended, or nothing if it still runs at the deadline.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);

    std::vector<std::string> logLines() const;
    std::string log() const;  // every line so far, for failure messages
    bool waitForLogLine(std::string_view part, std::chrono::milliseconds timeout) const;

private:
    void start(const std::vector<std::string>& options);
    void readStandardError();

    ChildProcess child_;
    int errorPipe_ = -1;
    std::uint16_t port_ = 0;
    bool signalled_ = false;
    bool mayFail_ = false;

    // Guarded by mutex_: written by the reader thread
    mutable std::mutex mutex_;
    mutable std::condition_variable linesChanged_;
    std::vector<std::string> lines_;
    bool outputEnded_ = false;

    std::thread reader_;
};

}  // namespace test
