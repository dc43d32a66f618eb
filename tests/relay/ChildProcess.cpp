/*
 * Runs one child program and keeps its pid and, once it has ended, its wait status. The child
 * counts as running while the pid is positive and the status is empty. Whichever of waitForExit
 * and kill reaps it stores the status; after that, signals are withheld, because the system may
 * give a reaped pid to another process.
 */
#include "tests/relay/ChildProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

namespace test {

bool pollUntil(const std::function<bool()>& ready, std::chrono::milliseconds limit, std::chrono::milliseconds step) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        if (ready()) return true;
        // Checked after asking, so even a zero limit asks once, and the last sleep is followed by
        // one more try.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(step);
    }
}

ChildProcess::~ChildProcess() { stop(std::chrono::seconds(5)); }

bool ChildProcess::start(std::vector<std::string> arguments, Wiring wiring) {
    // Built before the fork: the child may only make async-signal-safe calls until exec.
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::string failure = "cannot execute " + arguments.front() + "\n";
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        // A test that crashes takes its servers with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died before prctl took effect, and then no death signal would come;
        // a changed parent pid shows it.
        if (getppid() != parent) _exit(127);
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        // Must come before the descriptors from 3 up are closed, as the source is one of them; the
        // copy on 2 survives.
        if (wiring.standardError >= 0) dup2(wiring.standardError, STDERR_FILENO);
        // The test's own sockets must not stay open in the child, or closing them would not reach the server.
        close_range(3, ~0U, 0);
        if (wiring.directory && chdir(wiring.directory) != 0) _exit(127);
        execv(argv[0], argv.data());
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, failure.data(), failure.size());
        // Reached when execv fails. _exit skips the exit handlers and unflushed buffers copied
        // from the test process.
        _exit(127);
    }
    pid_ = pid;
    waitStatus_.reset();
    return true;
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds limit) {
    if (waitStatus_ || pid_ <= 0) return waitStatus_;
    pollUntil(
        [this] {
            int status = 0;
            // WNOHANG makes waitpid return 0 while the child still runs, so the poll goes on.
            if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
            waitStatus_ = status;
            return true;
        },
        limit, std::chrono::milliseconds(5));
    return waitStatus_;
}

void ChildProcess::signal(int number) {
    if (pid_ > 0 && !waitStatus_) ::kill(pid_, number);
}

bool ChildProcess::stop(std::chrono::milliseconds limit) {
    if (pid_ <= 0 || waitStatus_) return true;
    ::kill(pid_, SIGTERM);
    if (waitForExit(limit)) return true;
    kill();
    return false;
}

void ChildProcess::kill() {
    if (pid_ <= 0 || waitStatus_) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    // Blocks without a limit: SIGKILL cannot be caught or ignored.
    waitpid(pid_, &status, 0);
    waitStatus_ = status;
}

}  // namespace test
