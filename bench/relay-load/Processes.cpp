/*
 * Starts copies of the running program as load processes, holds them back until the parent gives
 * the word, and adds their figures into one result. Parent and child talk over two pipes on the
 * child's standard input and output: a ready line comes up, a line goes down, and the result text
 * follows until the output ends. The writer and the reader of that text must keep the same order
 * of fields, and anything else printed to a child's standard output would break the exchange.
 */
#include "bench/relay-load/Processes.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <sstream>

namespace relayload {

namespace {

// The child prints this and the parent compares its first line with it, so both sides must use the
// same constant.
constexpr const char* readyLine = "ready";

struct Child {
    pid_t pid = -1;
    FILE* toChild = nullptr;
    FILE* fromChild = nullptr;
};

// Returns a Child with pid -1 when a pipe or the fork fails, after closing what was opened. The
// caller owns the two streams and has to wait for the pid.
Child startChild(const std::vector<std::string>& arguments) {
    int input[2];
    int output[2];
    if (pipe(input) != 0) return {};
    if (pipe(output) != 0) {
        close(input[0]);
        close(input[1]);
        return {};
    }
    // Built before the fork, so that the new process has nothing to allocate before execv. The
    // pointers lead into the strings of arguments, which must stay unchanged until then.
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        close(input[0]);
        close(input[1]);
        close(output[0]);
        close(output[1]);
        execv("/proc/self/exe", argv.data());
        // Leaves without running exit handlers or flushing stdio buffers copied from the parent.
        // The parent then sees the output end with no ready line.
        _exit(127);
    }
    // The parent must drop its copy of the child's ends: while it held output[1] open, reading the
    // child's output would never reach the end.
    close(input[0]);
    close(output[1]);
    if (pid < 0) {
        close(input[1]);
        close(output[0]);
        return {};
    }
    return Child{pid, fdopen(input[1], "w"), fdopen(output[0], "r")};
}

// At the end of the stream it returns what it has, possibly nothing, which does not equal the
// ready line. Bytes already buffered stay in the FILE for the later fread.
std::string readLine(FILE* from) {
    std::string line;
    for (int c = std::fgetc(from); c != EOF && c != '\n'; c = std::fgetc(from)) line += static_cast<char>(c);
    return line;
}

}  // namespace

void writeResult(const LoadResult& result, std::ostream& out) {
    out << result.clients << ' ' << result.roomsReady << ' ' << result.setupSeconds << ' ' << result.connectionsPeak
        << ' ' << result.connectionsAtEnd << ' ' << result.eventsSent << ' ' << result.eventsReceived << ' '
        << result.sendsDelayed << ' ' << result.roomsKept << ' ' << result.keptEventsSent << ' '
        << result.keptEventsReceived << ' ' << result.errors.size() << '\n';
    result.latency.write(out);
    result.keptLatency.write(out);
    // The kind comes last because it may contain spaces; it must not contain a newline, since the
    // reader takes the rest of the line.
    for (const auto& [kind, count] : result.errors) out << count << ' ' << kind << '\n';
    out << std::flush;
}

std::optional<LoadResult> readResult(std::istream& in) {
    LoadResult result;
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    std::istringstream fields(line);
    std::size_t errorKinds = 0;
    if (!(fields >> result.clients >> result.roomsReady >> result.setupSeconds >> result.connectionsPeak >>
          result.connectionsAtEnd >> result.eventsSent >> result.eventsReceived >> result.sendsDelayed >>
          result.roomsKept >> result.keptEventsSent >> result.keptEventsReceived >> errorKinds))
        return std::nullopt;
    std::optional<LatencyHistogram> latency = LatencyHistogram::read(in);
    std::optional<LatencyHistogram> kept = LatencyHistogram::read(in);
    if (!latency || !kept) return std::nullopt;
    result.latency = *latency;
    result.keptLatency = *kept;
    for (std::size_t kind = 0; kind < errorKinds; ++kind) {
        std::uint64_t count = 0;
        // Reading the count skips the newline left before it, then exactly one space is dropped
        // and the rest of the line is the kind.
        if (!(in >> count) || in.get() != ' ' || !std::getline(in, line)) return std::nullopt;
        result.errors[line] += count;
    }
    return result;
}

void mergeResult(LoadResult& total, const LoadResult& part) {
    total.clients += part.clients;
    total.roomsReady += part.roomsReady;
    total.setupSeconds = std::max(total.setupSeconds, part.setupSeconds);
    // Parts may peak at different moments, so the sum is an upper bound of what was open at once.
    total.connectionsPeak += part.connectionsPeak;
    total.connectionsAtEnd += part.connectionsAtEnd;
    total.eventsSent += part.eventsSent;
    total.eventsReceived += part.eventsReceived;
    total.sendsDelayed += part.sendsDelayed;
    total.latency.merge(part.latency);
    total.roomsKept += part.roomsKept;
    total.keptEventsSent += part.keptEventsSent;
    total.keptEventsReceived += part.keptEventsReceived;
    total.keptLatency.merge(part.keptLatency);
    for (const auto& [kind, count] : part.errors) total.errors[kind] += count;
}

void awaitTurnToSend() {
    // The flush of endl is needed: standard output is a pipe here, and the parent blocks until
    // this line arrives.
    std::cout << readyLine << std::endl;
    std::string go;
    std::getline(std::cin, go);
}

LoadResult runChildren(int count, const std::function<std::vector<std::string>(int)>& arguments,
                       const std::function<void()>& afterSetUp) {
    // A child gone before it read its word must not end the parent with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    LoadResult total;
    std::vector<Child> children;
    for (int index = 0; index < count; ++index) {
        Child child = startChild(arguments(index));
        // A child that could not be started becomes an error and the others still run, with its
        // rooms missing from the totals.
        if (child.pid < 0) ++total.errors["a load process could not be started"];
        else children.push_back(child);
    }
    std::vector<bool> ready;
    // Reading the children in turn waits as long as the slowest one takes. A child that died gives
    // an empty line and is marked not ready, which keeps ready and children aligned by index.
    for (Child& child : children) ready.push_back(readLine(child.fromChild) == readyLine);
    afterSetUp();
    for (Child& child : children) {
        std::fputs("go\n", child.toChild);
        std::fflush(child.toChild);
    }
    for (std::size_t index = 0; index < children.size(); ++index) {
        Child& child = children[index];
        std::string text;
        char chunk[4096];
        // The output is drained to its end before waitpid; the other way round, a child blocked on
        // a full pipe and the waiting parent would hold each other up.
        for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, child.fromChild)) > 0;) text.append(chunk, got);
        std::fclose(child.fromChild);
        std::fclose(child.toChild);
        int status = 0;
        waitpid(child.pid, &status, 0);
        std::istringstream in(text);
        // Whether the text parses decides, not the exit status, which is collected but not looked
        // at.
        const std::optional<LoadResult> part = ready[index] ? readResult(in) : std::nullopt;
        if (part) mergeResult(total, *part);
        else ++total.errors["a load process ended without its figures"];
    }
    return total;
}

}  // namespace relayload
