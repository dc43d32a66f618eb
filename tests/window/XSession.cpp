/*
 * Starts programs as child processes and, on top of that, runs a virtual X server and drives one
 * window on it. All children go through spawn: Process keeps one running with its output in a
 * file, while runCommand collects the output of a short one through pipes. XServer holds its
 * server as a Process and hands out the DISPLAY setting that window commands run with. GameWindow
 * turns design coordinates into window pixels, runs xdotool for input and xwd for pictures, and
 * judges progress by repeated captures. A GameWindow keeps a plain pointer to its XServer, which
 * must outlive it.
 */
#include "XSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace test {
namespace {

using Clock = std::chrono::steady_clock;

// Owns strings together with the null-terminated pointer array that exec needs. The pointers lead
// into `storage`, so `storage` must not change after construction, and a copied Argv would still
// point into the strings of its source.
struct Argv {
    std::vector<std::string> storage;
    std::vector<char*> pointers;
    explicit Argv(std::vector<std::string> strings) : storage(std::move(strings)) {
        for (std::string& s : storage) pointers.push_back(s.data());
        pointers.push_back(nullptr);
    }
};

// Builds the child's environment from this process's own. With extra {"DISPLAY=:5"}, an inherited
// "DISPLAY=:0" is dropped and ":5" appended, so no name that is replaced appears twice.
Argv environmentWith(const std::vector<std::string>& extra) {
    std::vector<std::string> all;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        const bool replaced = std::any_of(extra.begin(), extra.end(), [&](const std::string& x) {
            return x.substr(0, x.find('=')) == key;
        });
        if (!replaced) all.push_back(entry);
    }
    for (const std::string& x : extra)
        if (x.find('=') != std::string::npos) all.push_back(x);  // "NAME" alone unsets NAME
    return Argv(all);
}

// Forks and runs `argv`; the child dies with this process. `wire` runs in the child before exec, and
// may only use async-signal-safe calls.
template <class Wire>
int spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment, Wire wire) {
    // Both arrays are built before the fork because they allocate: in the child, another thread's
    // copy of the heap lock could stay held for good.
    Argv args(argv);
    Argv env = environmentWith(extraEnvironment);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // The kernel sends this signal when the thread that forked ends, so children belong to a
        // thread that lives as long as they are needed.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died before prctl took effect, in which case no signal would ever
        // come; a changed parent id reveals that.
        if (getppid() != parent) _exit(127);
        wire();
        execvpe(args.pointers[0], args.pointers.data(), env.pointers.data());
        // Reached only if exec failed. 127 is what shells report for a command not found, and
        // _exit skips the exit handlers and stdio flushing inherited from the parent.
        _exit(127);
    }
    return pid;
}

}  // namespace

// [Process]

Process::Process(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment,
                 const std::filesystem::path& outputFile, int passDescriptor) {
    std::filesystem::create_directories(outputFile.parent_path());
    const int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) throw std::runtime_error("cannot write " + outputFile.string());
    pid = spawn(argv, extraEnvironment, [&] {
        const int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, 0);
        // The copies made by dup2 lack the close-on-exec flag, so 1 and 2 survive exec while `out`
        // itself closes.
        dup2(out, 1);
        dup2(out, 2);
        if (passDescriptor >= 0) dup2(passDescriptor, 3);
    });
    close(out);
}

Process::~Process() { stop(); }

// Also reaps the child if it has ended, since a zero limit still makes one waitpid call.
bool Process::running() { return !waitForExit(0ms).has_value(); }

std::optional<int> Process::waitForExit(std::chrono::milliseconds limit) {
    // A child can be reaped only once, so its status is kept; another waitpid on the same pid
    // would fail.
    if (status) return status;
    const auto until = Clock::now() + limit;
    for (;;) {
        int raw = 0;
        const pid_t done = waitpid(pid, &raw, WNOHANG);
        if (done == pid) {
            // Death by signal is folded into the exit code as shells do it: SIGKILL (9) gives 137,
            // SIGTERM (15) gives 143.
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            return status;
        }
        if (Clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(10ms);
    }
}

void Process::stop() {
    // Once the child is reaped its pid may be given to another process, so no signal is sent after
    // `status` is set. This also makes repeated calls harmless.
    if (pid <= 0 || status) return;
    kill(pid, SIGTERM);
    if (!waitForExit(3s)) {
        kill(pid, SIGKILL);
        waitForExit(3s);
    }
}

// [Commands]

CommandResult runCommand(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment,
                         std::chrono::milliseconds limit) {
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const int pid = spawn(argv, extraEnvironment, [&] {
        const int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
    });
    // The parent must drop its write ends, or read would never report end of file and the loop
    // below would run until the limit.
    close(out[1]);
    close(err[1]);

    CommandResult result;
    const auto until = Clock::now() + limit;
    // Both pipes are drained together; reading one to its end first could block a child that has
    // filled the other.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    // Counts the pipes not yet at end of file; above zero after the loop means time ran out.
    int open = 2;
    char chunk[65536];
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) break;
        if (poll(fds, 2, static_cast<int>(left)) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP counts too, because only a read returning 0 confirms that the pipe is empty
            // and closed.
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            const ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
            if (got <= 0) {
                close(fds[i].fd);
                // poll skips entries with a negative descriptor, so the other pipe can go on
                // alone.
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? result.output : result.errors).append(chunk, static_cast<std::size_t>(got));
            }
        }
    }
    for (pollfd& f : fds)
        if (f.fd >= 0) close(f.fd);
    int raw = 0;
    // Output read so far stays in the result, though the exit code is -1.
    if (open > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &raw, 0);
        result.exitCode = -1;
        return result;
    }
    waitpid(pid, &raw, 0);
    result.exitCode = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return result;
}

// [X server]

XServer::XServer(int width, int height, const std::filesystem::path& logFile) {
    // Xvfb picks a free display number itself and writes it to the descriptor we give it once it is ready
    // for clients, so there is neither a race for a number nor a guess at how long it takes to start.
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    server = std::make_unique<Process>(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", screen,
                                                                "-nolisten", "tcp", "-noreset"},
                                       std::vector<std::string>{}, logFile, ready[1]);
    // With this end closed here, a server that dies early yields end of file and ends the loop
    // before the 20 seconds are up.
    close(ready[1]);
    std::string number;
    pollfd fd{ready[0], POLLIN, 0};
    const auto until = Clock::now() + 20s;
    // The number may arrive in pieces, so only the newline marks it complete: "99\n" becomes
    // ":99".
    while (number.find('\n') == std::string::npos && Clock::now() < until) {
        if (poll(&fd, 1, 200) <= 0) continue;
        char chunk[32];
        const ssize_t got = read(ready[0], chunk, sizeof chunk);
        if (got <= 0) break;
        number.append(chunk, static_cast<std::size_t>(got));
    }
    close(ready[0]);
    // `server` is already a constructed member, so throwing here still destroys it and stops the
    // process.
    if (number.find('\n') == std::string::npos)
        throw std::runtime_error("Xvfb did not start (see " + logFile.string() + ")");
    name = ":" + number.substr(0, number.find('\n'));
}

// [Game window]

std::optional<GameWindow> GameWindow::waitForWindow(const XServer& x, std::chrono::milliseconds limit,
                                                   std::optional<int> ownerProcess) {
    std::vector<std::string> search{"xdotool", "search", "--onlyvisible"};
    // SDL marks its windows with the process that made them (_NET_WM_PID); --all, since xdotool's default is
    // a window that meets any one of the conditions. The pattern comes last: what follows it is a command.
    if (ownerProcess) search.insert(search.end(), {"--all", "--pid", std::to_string(*ownerProcess)});
    // The pattern is a regular expression; the anchors keep out longer titles that merely contain
    // the word.
    search.insert(search.end(), {"--name", "^Pellandry$"});
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
        const CommandResult found = runCommand(search, x.environment(), 5s);
        std::istringstream ids(found.output);
        std::string id;
        // If several windows match, the first id listed is taken.
        if (found.exitCode == 0 && (ids >> id)) {
            const CommandResult geometry = runCommand({"xdotool", "getwindowgeometry", "--shell", id}, x.environment(), 5s);
            int width = 0;
            int height = 0;
            std::istringstream lines(geometry.output);
            for (std::string line; std::getline(lines, line);) {
                if (line.starts_with("WIDTH=")) width = std::stoi(line.substr(6));
                if (line.starts_with("HEIGHT=")) height = std::stoi(line.substr(7));
            }
            if (width > 0 && height > 0) {
                GameWindow window(x, id, width, height);
                const Image shown = window.capture();
                // A pixel counts when its channels add up to more than 30: (11, 10, 10) does, (10,
                // 10, 10) does not.
                const bool drawn = shown.shareOf({0, 0, static_cast<float>(width), static_cast<float>(height)},
                                                 [](Rgb c) { return c.r + c.g + c.b > 30; }) > 0.5;
                if (drawn) return window;
            }
        }
        std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
}

Image GameWindow::capture() const {
    const CommandResult dump = runCommand({"xwd", "-silent", "-id", id}, server->environment(), 10s);
    if (dump.exitCode != 0) throw std::runtime_error("xwd failed: " + dump.errors);
    return readXwd(dump.output);
}

void GameWindow::xdotool(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), "xdotool");
    const CommandResult done = runCommand(arguments, server->environment(), 10s);
    if (done.exitCode != 0) throw std::runtime_error("xdotool failed: " + done.errors);
}

Vec2 GameWindow::designArea() const {
    // A square window gets the upright area, since the comparison is strict.
    return windowWidth > windowHeight ? Vec2{1920, 1080} : Vec2{1080, 1920};
}

Vec2 GameWindow::toWindow(Vec2 design) const {
    const Vec2 area = designArea();
    // The smaller ratio makes the whole area fit, and the rest is split into equal margins. A 540
    // x 1000 window has ratios 0.5 and 0.52, so scale 0.5, left 0 and top 20; design point (540,
    // 960) lands on (270, 500).
    const float scale = std::min(windowWidth / area.x, windowHeight / area.y);
    const float left = (windowWidth - area.x * scale) / 2;
    const float top = (windowHeight - area.y * scale) / 2;
    return {left + design.x * scale, top + design.y * scale};
}

void GameWindow::resize(int width, int height) {
    xdotool({"windowsize", id, std::to_string(width), std::to_string(height)});
    // Stored only after the command succeeded, as toWindow and designArea work from these values.
    // The command does not wait for the new size to take effect, so a capture right after may show
    // the old one.
    windowWidth = width;
    windowHeight = height;
}

Rect GameWindow::toWindow(const Rect& design) const {
    const Vec2 corner = toWindow(Vec2{design.x, design.y});
    const Vec2 far = toWindow(Vec2{design.x + design.w, design.y + design.h});
    return {corner.x, corner.y, far.x - corner.x, far.y - corner.y};
}

void GameWindow::tap(Vec2 design) const {
    const Vec2 at = toWindow(design);
    // Coordinates are relative to the window, so taps stay right after moveTo.
    xdotool({"mousemove", "--window", id, std::to_string(static_cast<int>(std::lround(at.x))),
             std::to_string(static_cast<int>(std::lround(at.y))), "click", "1"});
}

void GameWindow::drag(Vec2 from, Vec2 to) const {
    const auto point = [&](Vec2 design) {
        const Vec2 at = toWindow(design);
        return std::vector<std::string>{std::to_string(static_cast<int>(std::lround(at.x))),
                                        std::to_string(static_cast<int>(std::lround(at.y)))};
    };
    const auto start = point(from);
    xdotool({"mousemove", "--window", id, start[0], start[1], "mousedown", "1"});
    constexpr int steps = 8;
    for (int step = 1; step <= steps; ++step) {
        // From x 100 to 500 the pointer visits 150, 200 and so on; the last step has t = 1, so the
        // release happens exactly at `to`.
        const float t = static_cast<float>(step) / steps;
        const auto via = point({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
        xdotool({"mousemove", "--window", id, via[0], via[1]});
        std::this_thread::sleep_for(20ms);
    }
    xdotool({"mouseup", "1"});
}

// Keys go through the X server's test extension to the focused window, as a keyboard's would (events
// sent to a window directly are marked as sent, and toolkits may ignore them).
void GameWindow::type(const std::string& text) const {
    xdotool({"windowfocus", id});
    // At 40 ms a key, a text of some 250 characters reaches the 10 second limit in xdotool() and
    // throws.
    xdotool({"type", "--delay", "40", text});
}

void GameWindow::keys(const std::vector<std::string>& names, int delayMs) const {
    if (names.empty()) return;
    xdotool({"windowfocus", id});
    std::vector<std::string> arguments{"key", "--delay", std::to_string(delayMs)};
    arguments.insert(arguments.end(), names.begin(), names.end());
    xdotool(arguments);
}

void GameWindow::moveTo(int left, int top) const { xdotool({"windowmove", id, std::to_string(left), std::to_string(top)}); }

bool GameWindow::waitFor(const std::function<bool(const Image&)>& holds, std::chrono::milliseconds limit, Image* last) const {
    const auto until = Clock::now() + limit;
    for (;;) {
        Image shot = capture();
        // Judged before the picture is moved into `last`, which leaves `shot` empty. The time is
        // checked afterwards, so even a zero limit gets one capture.
        const bool done = holds(shot);
        if (last != nullptr) *last = std::move(shot);
        if (done) return true;
        if (Clock::now() >= until) return false;
        std::this_thread::sleep_for(40ms);
    }
}

bool GameWindow::waitForStillness(std::chrono::milliseconds limit, Image* last) const {
    Image previous = capture();
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
        // The pause gives an animation time to show a difference; captures taken too close
        // together could match while things still move.
        std::this_thread::sleep_for(120ms);
        Image now = capture();
        const bool still = now == previous;
        previous = std::move(now);
        if (still) {
            if (last != nullptr) *last = previous;
            return true;
        }
    }
    // On failure the caller still gets the newest capture, for instance to save it.
    if (last != nullptr) *last = previous;
    return false;
}

}  // namespace test
