// pellandry-relay-fault: healthy rooms play through a running relay while a thousand junk clients hit it at
// once (random bytes, half handshakes, oversize messages, floods, readers that never read). Exit 0 only when
// no healthy room lost or reordered an event, the junk was gone within the relay's limits and the relay stayed
// under the memory bound. Tell it the relay's handshake and idle timeouts if the relay was started with others.

#include <CLI/CLI.hpp>
#include <sys/resource.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <iostream>

#include "bench/relay-fault/FaultRun.h"

int main(int argc, char** argv) {
    CLI::App app{"Junk clients against a running pellandry-relay while healthy rooms play: what the healthy rooms "
                 "lose, how soon the junk is gone, how much memory the relay takes.",
                 "pellandry-relay-fault"};
    std::string server;
    relayfault::FaultSettings settings;
    std::int64_t handshakeMs = settings.handshakeTimeout.count();
    std::int64_t idleMs = settings.idleTimeout.count();
    std::int64_t slackMs = settings.slack.count();
    app.add_option("--server", server, "The relay, as ws://HOST:PORT")->required();
    app.add_option("--rooms", settings.rooms, "Healthy rooms of two clients")->capture_default_str()->check(CLI::Range(1, 10000));
    app.add_option("--junk", settings.junk, "Junk clients, launched at once")->capture_default_str()->check(CLI::Range(0, 100000));
    app.add_option("--rate", settings.rate, "Events per second from each healthy client")
        ->capture_default_str()
        ->check(CLI::Range(0.1, 40.0));
    app.add_option("--warm-seconds", settings.warmSeconds, "Healthy play before the junk")->capture_default_str();
    app.add_option("--play-seconds", settings.playSeconds, "Healthy play from the junk's start; must outlast its limits")
        ->capture_default_str();
    app.add_option("--handshake-timeout-ms", handshakeMs, "The relay's --handshake-timeout-ms")->capture_default_str();
    app.add_option("--idle-timeout-ms", idleMs, "The relay's --idle-timeout-ms")->capture_default_str();
    app.add_option("--slack-ms", slackMs,
                   "Time allowed past each of the relay's limits before junk still open counts as a failure (more for "
                   "a sanitized relay, which is several times slower)")
        ->capture_default_str()
        ->check(CLI::Range(0, 600000));
    app.add_option("--max-memory-mib", settings.maxResidentMiB, "The relay's resident memory may not pass this")
        ->capture_default_str();
    CLI11_PARSE(app, argc, argv);
    settings.handshakeTimeout = std::chrono::milliseconds(handshakeMs);
    settings.idleTimeout = std::chrono::milliseconds(idleMs);
    settings.slack = std::chrono::milliseconds(slackMs);

    const auto address = net::wire::parseServerAddress(server);
    if (!address || address->secure) {
        std::cerr << "pellandry-relay-fault: --server must look like ws://127.0.0.1:4121, not " << server << "\n";
        return 2;
    }
    // Every client is a descriptor.
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    boost::asio::io_context io;
    boost::asio::ip::tcp::resolver resolver(io);
    boost::system::error_code error;
    const auto found = resolver.resolve(address->host, std::to_string(address->port), error);
    if (error || found.empty()) {
        std::cerr << "pellandry-relay-fault: cannot resolve " << address->host << "\n";
        return 1;
    }
    const relayfault::FaultResult result = relayfault::runFault(settings, found.begin()->endpoint(), *address, std::cerr);
    relayfault::printReport(settings, result, std::cout);
    return result.passed(settings) ? 0 : 1;
}
