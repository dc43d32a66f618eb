/*
 * Launches the relay as a child process, learns its port from its own log and judges how it ended.
 * Control runs from start(), which builds the arguments, hands the child a pipe as standard error
 * and waits for the listening line, to the destructor, which stops the child, joins the reader and
 * searches the log. The reader thread fills lines_ and sets outputEnded_ under mutex_, and
 * linesChanged_ wakes whoever waits on them.
 */
#include "tests/relay/RelayProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <regex>
#include <utility>

#include "tests/relay/RedisProcess.h"

namespace test {
namespace {

constexpr std::chrono::milliseconds startLimit{15000};  // a sanitizer build starts slowly
constexpr std::chrono::milliseconds stopLimit{5000};

// The last pattern is the wording of UndefinedBehaviorSanitizer, which can report a fault and let
// the program run on, so the exit status alone would not show it.
bool reportsSanitizerFault(const std::string& line) {
    return line.find("ERROR: AddressSanitizer") != std::string::npos ||
           line.find("ERROR: LeakSanitizer") != std::string::npos ||
           line.find("runtime error:") != std::string::npos;
}

}  // namespace

// mayFail_ has to be set before start() runs, since start() reads it to decide whether a missing
// listening line fails the test.
RelayProcess::RelayProcess(const std::vector<std::string>& options, MayFail) : mayFail_(true) {
    start(options);
}

RelayProcess::RelayProcess(const std::vector<std::string>& options) { start(options); }

std::unique_ptr<RelayProcess> RelayProcess::onFreePort(
    const std::function<std::vector<std::string>(std::uint16_t)>& optionsFor) {
    // A port found free may be taken by a test beside this one before the relay binds it.
    for (int tries = 0; tries < 4; ++tries) {
        auto relay = std::make_unique<RelayProcess>(optionsFor(freeLoopbackPort()), mayFail);
        if (relay->started()) {
            relay->mayFail_ = false;
            return relay;
        }
        // Only a taken port is worth another try. After any other failure, or four taken ports,
        // the last start below runs without mayFail, so its failure is reported.
        if (relay->log().find("Address already in use") == std::string::npos) break;
    }
    return std::make_unique<RelayProcess>(optionsFor(freeLoopbackPort()));
}

void RelayProcess::start(const std::vector<std::string>& options) {
    std::vector<std::string> arguments{PELLANDRY_RELAY_PATH};
    // A test that must know the port before the relay starts (to give it as the relay's public URL) says it.
    if (std::find(options.begin(), options.end(), "--listen") == options.end())
        arguments.insert(arguments.end(), {"--listen", "127.0.0.1:0"});
    arguments.insert(arguments.end(), options.begin(), options.end());
    // The whole suite can be run against relays of any number of loops: PELLANDRY_RELAY_THREADS=1 ctest ...
    if (const char* threads = std::getenv("PELLANDRY_RELAY_THREADS");
        threads && std::find(options.begin(), options.end(), "--threads") == options.end())
        arguments.insert(arguments.end(), {"--threads", threads});

    int pipeEnds[2];
    // Close-on-exec keeps these descriptors out of other programs the test launches; a stray copy
    // of the write end would hold off the end-of-file the reader waits for.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe2: " << std::strerror(errno);
        return;
    }
    if (!child_.start(std::move(arguments), {.standardError = pipeEnds[1]})) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return;
    }
    // While this process held the write end, read() would never see end-of-file and the join in
    // the destructor would hang.
    close(pipeEnds[1]);
    errorPipe_ = pipeEnds[0];
    reader_ = std::thread([this] { readStandardError(); });

    static const std::regex listening(R"(pellandry-relay listening on 127\.0\.0\.1:(\d+))");
    std::unique_lock lock(mutex_);
    std::smatch match;
    // match points into a string held in lines_, so the lock stays held until the port has been
    // read from it.
    const auto listeningLine = [&] {
        for (const std::string& line : lines_) {
            if (std::regex_search(line, match, listening)) return true;
        }
        return false;
    };
    linesChanged_.wait_for(lock, startLimit, [&] { return outputEnded_ || listeningLine(); });
    // Searched again because the wait can end on outputEnded_ alone, without having looked for the
    // line or filled match.
    if (!listeningLine()) {
        std::string said;
        for (const std::string& line : lines_) said += line + "\n";
        if (mayFail_) {
            signalled_ = true;  // its exit is no fault
            return;
        }
        ADD_FAILURE() << "the relay did not say it was listening; it wrote:\n" << said;
        return;
    }
    port_ = static_cast<std::uint16_t>(std::stoi(match[1].str()));
}

RelayProcess::~RelayProcess() {
    // A wait status already present means the test collected the exit itself through waitForExit,
    // and it is not judged here.
    if (child_.started() && !child_.waitStatus()) {
        const bool askedToStop = signalled_;
        // The zero timeout only asks whether the relay is already gone, to tell an early death
        // from a bad exit on SIGTERM.
        if (!askedToStop && child_.waitForExit(std::chrono::milliseconds(0))) {
            ADD_FAILURE() << "the relay ended before the test stopped it, wait status " << *child_.waitStatus() << "\n"
                          << log();
        }
        if (!child_.waitStatus()) {
            if (!child_.stop(stopLimit)) {
                ADD_FAILURE() << "the relay did not exit on SIGTERM; killed\n" << log();
            } else if (const int status = *child_.waitStatus();
                       !askedToStop && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
                ADD_FAILURE() << "the relay's exit on SIGTERM was not 0, wait status " << status << "\n" << log();
            }
        }
    }
    // Joined before the pipe is closed, so the descriptor is not pulled from under read(). From
    // here on lines_ has no writer and is read without the lock.
    if (reader_.joinable()) reader_.join();
    if (errorPipe_ >= 0) close(errorPipe_);
    if (::testing::Test::HasFailure()) {
        const std::size_t shown = std::min<std::size_t>(lines_.size(), 40);
        std::string tail;
        for (std::size_t index = lines_.size() - shown; index < lines_.size(); ++index) tail += lines_[index] + "\n";
        std::cerr << "the relay's last " << shown << " log lines:\n" << tail;
    }
    for (const std::string& line : lines_) {
        if (reportsSanitizerFault(line)) {
            ADD_FAILURE() << "a sanitizer reported a fault in the relay:\n" << log();
            break;
        }
    }
}

void RelayProcess::signal(int number) {
    signalled_ = true;
    child_.signal(number);
}

std::optional<int> RelayProcess::waitForExit(std::chrono::milliseconds timeout) { return child_.waitForExit(timeout); }

std::vector<std::string> RelayProcess::logLines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

// Takes mutex_ through logLines(), so it must not be called with the lock held; start() joins the
// lines itself for that reason.
std::string RelayProcess::log() const {
    std::string text;
    for (const std::string& line : logLines()) text += line + "\n";
    return text;
}

// Lines logged before the call count too. It returns early once the output has ended, as no
// further line can come.
bool RelayProcess::waitForLogLine(std::string_view part, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    const auto found = [&] {
        for (const std::string& line : lines_) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    };
    linesChanged_.wait_for(lock, timeout, [&] { return outputEnded_ || found(); });
    return found();
}

void RelayProcess::readStandardError() {
    std::string pending;
    char chunk[4096];
    while (true) {
        const ssize_t count = read(errorPipe_, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        pending.append(chunk, static_cast<std::size_t>(count));
        std::lock_guard lock(mutex_);
        // An unfinished line stays in pending for the next chunk: "ab\ncd" and then "e\n" give the
        // lines "ab" and "cde".
        for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            lines_.push_back(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
        linesChanged_.notify_all();
    }
    std::lock_guard lock(mutex_);
    if (!pending.empty()) lines_.push_back(pending);
    outputEnded_ = true;
    linesChanged_.notify_all();
}

}  // namespace test
