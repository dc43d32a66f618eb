// pellandry-relay-floor: the floor under the relay's CPU per event on a machine. A forwarder that does no
// more for a message than any relay must (its share of an epoll_wait, one recv, one send to the peer), under
// the shape of load pellandry-relay-load makes (pairs of loopback TCP connections, each sending a small
// message RATE times a second). It prints its own processor time (user and system) per message forwarded,
// over the last three quarters of the run: beside the relay's figure from the same load, what is left is
// the relay's own work.
//   pellandry-relay-floor PAIRS RATE SECONDS
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int messageBytes = 60;

double nowSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void noDelay(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Accepts 2 * pairs connections; the 2k-th and (2k+1)-th accepted are peers. Forwards until `seconds` pass.
// False when the loading side ended before it had connected them all.
bool forward(int listener, pid_t loader, int pairs, double seconds) {
    std::vector<int> peer(65536, -1);
    std::vector<int> accepted;
    while (static_cast<int>(accepted.size()) < 2 * pairs) {
        pollfd waiting{listener, POLLIN, 0};
        if (poll(&waiting, 1, 100) <= 0) {
            if (waitpid(loader, nullptr, WNOHANG) != 0) return false;
            continue;
        }
        const int fd = accept(listener, nullptr, nullptr);
        if (fd < 0) continue;
        noDelay(fd);
        accepted.push_back(fd);
    }
    const int epoll = epoll_create1(0);
    for (std::size_t i = 0; i < accepted.size(); i += 2) {
        peer[accepted[i]] = accepted[i + 1];
        peer[accepted[i + 1]] = accepted[i];
    }
    for (const int fd : accepted) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
    }
    const double start = nowSeconds();
    double cpuFrom = 0;
    long long forwarded = 0, counted = 0;
    bool measuring = false;
    std::vector<epoll_event> ready(1024);
    char buffer[65536];
    while (nowSeconds() - start < seconds) {
        const double elapsed = nowSeconds() - start;
        if (!measuring && elapsed > seconds / 4) {
            measuring = true;
            cpuFrom = cpuSeconds();
            counted = forwarded;
        }
        const int n = epoll_wait(epoll, ready.data(), static_cast<int>(ready.size()), 100);
        for (int i = 0; i < n; ++i) {
            const int fd = ready[static_cast<std::size_t>(i)].data.fd;
            const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) continue;
            send(peer[fd], buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL);
            forwarded += got / messageBytes;
        }
    }
    const double cpu = cpuSeconds() - cpuFrom;
    const long long messages = forwarded - counted;
    std::printf("forwarded %lld messages in the measured part; %.2f us of CPU each\n", messages,
                messages > 0 ? cpu * 1e6 / static_cast<double>(messages) : 0.0);
    return true;
}

// Opens the pairs and has each connection send `rate` messages a second, reading all that comes back.
void load(int port, int pairs, int rate, double seconds) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<int> fds;
    const int epoll = epoll_create1(0);
    for (int i = 0; i < 2 * pairs; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            std::perror("connect");
            std::exit(1);
        }
        noDelay(fd);
        fds.push_back(fd);
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
    }
    char message[messageBytes];
    std::memset(message, 'x', sizeof message);
    char buffer[65536];
    std::vector<epoll_event> ready(1024);
    const double start = nowSeconds();
    const double perMessage = 1.0 / (static_cast<double>(rate) * static_cast<double>(fds.size()));
    long long sent = 0;
    while (nowSeconds() - start < seconds) {
        // Sends what is due by now, spread evenly over the connections.
        const long long due = static_cast<long long>((nowSeconds() - start) / perMessage);
        for (; sent < due; ++sent) send(fds[static_cast<std::size_t>(sent) % fds.size()], message, sizeof message, MSG_NOSIGNAL);
        const int n = epoll_wait(epoll, ready.data(), static_cast<int>(ready.size()), 1);
        for (int i = 0; i < n; ++i) recv(ready[static_cast<std::size_t>(i)].data.fd, buffer, sizeof buffer, 0);
    }
}

}  // namespace

// A whole number within [low, high], or nothing.
std::optional<long> boundedNumber(const char* text, long low, long high) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < low || value > high) return std::nullopt;
    return value;
}

int main(int argc, char** argv) {
    // Two connections a pair in one process of each side, under the 20,000 open files a process may hold.
    const auto pairs = argc == 4 ? boundedNumber(argv[1], 1, 9000) : std::nullopt;
    const auto rate = argc == 4 ? boundedNumber(argv[2], 1, 1000) : std::nullopt;
    const auto seconds = argc == 4 ? boundedNumber(argv[3], 1, 3600) : std::nullopt;
    if (!pairs || !rate || !seconds) {
        std::fprintf(stderr, "usage: pellandry-relay-floor PAIRS RATE SECONDS (pairs 1-9000, rate 1-1000 a "
                             "second per connection, seconds 1-3600)\n");
        return 2;
    }
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(listener, 4096) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
        std::perror("pellandry-relay-floor: cannot listen on the loopback interface");
        return 1;
    }
    const int port = ntohs(at.sin_port);
    const pid_t child = fork();
    if (child < 0) {
        std::perror("pellandry-relay-floor: fork");
        return 1;
    }
    if (child == 0) {
        close(listener);
        load(port, static_cast<int>(*pairs), static_cast<int>(*rate), static_cast<double>(*seconds) + 1);
        return 0;
    }
    if (!forward(listener, child, static_cast<int>(*pairs), static_cast<double>(*seconds))) {
        std::fprintf(stderr, "pellandry-relay-floor: the loading side could not connect its pairs\n");
        return 1;
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
