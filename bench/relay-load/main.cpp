// pellandry-relay-load: rooms of two clients through a running relay, each client sending events to the
// other at a steady rate, with the latency, the connections held, the errors and the relay's memory per
// connection at the end. The exit status is 0 only when nothing went wrong and events arrived.

#include <CLI/CLI.hpp>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <sys/resource.h>

#include <chrono>
#include <iostream>
#include <optional>
#include <sstream>
#include <vector>
#include <string>
#include <variant>

#include "bench/relay-load/LoadRun.h"
#include "bench/relay-load/Processes.h"
#include "net/wire/ServerAddress.h"
#include "bench/relay-load/RelayMetrics.h"
#include "bench/relay-load/Report.h"

namespace {

constexpr int exitFailed = 1;
// Also returned when the settings give no event to send or need more open files than the process
// may have.
constexpr int exitUsage = 2;
// Applies to one fetch; a run makes two, so a relay that hangs costs at most this long before the
// load and again after the setup.
constexpr auto metricsDeadline = std::chrono::seconds(5);
// Descriptors besides the connections: standard streams, each thread's epoll and eventfd, the metrics socket.
constexpr rlim_t spareDescriptors = 64;

// Raises the soft limit of open files to the hard one; false (with the reason on stderr) when even that is
// too low for the connections asked for.
bool raiseOpenFileLimit(rlim_t needed) {
    // With a soft limit of 1024, a hard limit of 4096 and 500 rooms, 1064 files are needed: the
    // soft limit is raised to 4096 and the check passes.
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return true;  // nothing known: let the connects tell
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        // The new limit counts only if the system accepted it; otherwise the check below still
        // judges by the old one.
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    if (limit.rlim_cur >= needed) return true;
    std::cerr << "pellandry-relay-load: the connections asked for need about " << needed
              << " open files, but this process may open only " << limit.rlim_cur << " (hard limit "
              << limit.rlim_max << "). Raise the hard limit (ulimit -Hn as root, or limits.conf) or ask for fewer "
              << "rooms; the relay needs as many for its side.\n";
    return false;
}

// Returns the first endpoint the resolver gives, and the whole run uses that one, so clients and
// metrics requests go to the same address. Failure is reported on stderr and as an empty result,
// not as an exception.
std::optional<boost::asio::ip::tcp::endpoint> resolve(const net::wire::ServerAddress& address) {
    boost::asio::io_context io;
    boost::asio::ip::tcp::resolver resolver(io);
    boost::system::error_code error;
    const auto results = resolver.resolve(address.host, std::to_string(address.port), error);
    if (error || results.empty()) {
        std::cerr << "pellandry-relay-load: cannot resolve " << address.host << ": " << error.message() << "\n";
        return std::nullopt;
    }
    return results.begin()->endpoint();
}

// Fetches one reading. On failure it fills the caller's failure text as well as printing it,
// because main later counts a non-empty text as an error of the run; on success failure is left
// untouched.
std::optional<relayload::RelayMetrics> readMetrics(const boost::asio::ip::tcp::endpoint& relay,
                                                   const net::wire::ServerAddress& address, const char* when,
                                                   std::string& failure) {
    auto fetched = relayload::fetchRelayMetrics(relay, address, metricsDeadline);
    if (auto* metrics = std::get_if<relayload::RelayMetrics>(&fetched)) return *metrics;
    failure = std::string("GET /metrics ") + when + " failed: " + std::get<std::string>(fetched);
    std::cerr << "pellandry-relay-load: " << failure << "\n";
    return std::nullopt;
}

// "127.0.0.2-127.0.0.17" or one address, all within 127.0.0.0/8: the load never leaves the machine.
std::optional<std::vector<boost::asio::ip::address_v4>> parseSourceAddresses(const std::string& text) {
    const std::size_t dash = text.find('-');
    boost::system::error_code error;
    // Without a dash, substr gets npos as its length and takes the whole text, and the single
    // address then serves as first and last.
    const auto first = boost::asio::ip::make_address_v4(text.substr(0, dash), error);
    if (error) return std::nullopt;
    const auto last = dash == std::string::npos ? first : boost::asio::ip::make_address_v4(text.substr(dash + 1), error);
    // The order is checked before the difference is taken, as the unsigned subtraction would wrap
    // for a reversed range. A range may hold up to 65536 addresses.
    if (error || first.to_uint() > last.to_uint() || (first.to_uint() >> 24) != 127 || (last.to_uint() >> 24) != 127 ||
        last.to_uint() - first.to_uint() >= 65536)
        return std::nullopt;
    std::vector<boost::asio::ip::address_v4> addresses;
    for (std::uint32_t address = first.to_uint(); address <= last.to_uint(); ++address)
        addresses.emplace_back(address);
    return addresses;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Load a running pellandry-relay with rooms of two clients that send each other events at a "
                 "steady rate, and report latency, connections, errors and the relay's memory per connection.",
                 "pellandry-relay-load"};
    std::string server;
    relayload::LoadSettings settings;
    bool json = false;
    app.add_option("--server", server, "The relay, as ws://HOST:PORT")->required();
    app.add_option("--rooms", settings.rooms, "Rooms of two clients each")->required()->check(CLI::Range(1, 1000000));
    app.add_option("--rate", settings.rate, "Events per second sent by each client (the relay allows 50 by default)")
        ->required()
        ->check(CLI::Range(0.001, 1000.0));
    app.add_option("--seconds", settings.seconds, "How long the events are sent")
        ->required()
        ->check(CLI::Range(0.001, 86400.0));
    app.add_option("--ramp-seconds", settings.rampSeconds,
                   "Spread the connections over this time (0: as fast as --max-handshakes allows)")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 3600.0));
    app.add_option("--threads", settings.threads, "Load threads, each with its own event loop")
        ->capture_default_str()
        ->check(CLI::Range(1, 256));
    app.add_option("--max-handshakes", settings.maxHandshakes,
                   "Connections at most between TCP connect and welcome, over all threads")
        ->capture_default_str()
        ->check(CLI::Range(1, 100000));
    app.add_flag("--send-during-setup", settings.sendDuringSetup,
                 "Each room sends from the moment both members are in, while later rooms still connect (the "
                 "sending's time counts from the first connect)");
    app.add_flag("--json", json, "Print the figures as one JSON object");
    std::string sources;
    app.add_option("--source-addresses", sources,
                   "Bind the clients' sockets to these local addresses in turn, FIRST-LAST within 127.0.0.0/8 "
                   "(e.g. 127.0.0.2-127.0.0.17), for more connections than one address has ports")
        ->check([](const std::string& text) -> std::string {
            // CLI11 takes an empty string as acceptance and other text as the error to show.
            return parseSourceAddresses(text) ? "" : "expected FIRST-LAST addresses within 127.0.0.0/8, not " + text;
        });
    int processes = 1;
    app.add_option("--processes", processes,
                   "Split the rooms over this many processes, each with --threads threads, sending at once; their "
                   "figures are added up")
        ->capture_default_str()
        ->check(CLI::Range(1, 64));
    bool child = false;
    app.add_flag("--child", child, "Run as one of --processes: figures for the parent on standard output");
    CLI11_PARSE(app, argc, argv);
    // The dereference relies on the option's check, which has already refused text that does not
    // parse.
    if (!sources.empty()) settings.sourceAddresses = *parseSourceAddresses(sources);

    const std::optional<net::wire::ServerAddress> address = net::wire::parseServerAddress(server);
    if (!address || address->secure) {  // the load's clients speak plain WebSocket only
        std::cerr << "pellandry-relay-load: --server must look like ws://127.0.0.1:4121, not " << server << "\n";
        return exitUsage;
    }
    if (relayload::eventsPerClient(settings) == 0) {
        std::cerr << "pellandry-relay-load: --rate times --seconds gives no event to send\n";
        return exitUsage;
    }
    // Leaves at least one room for each process: 3 rooms over 8 processes run as 3. A child given
    // 0 rooms would be refused by its own range check.
    processes = std::min(processes, settings.rooms);
    if (child) {
        // The parent reads the relay's metrics and prints the report.
        settings.threads = std::min(settings.threads, settings.rooms);
        // A room needs two sockets, one for each client, on top of the spare descriptors.
        if (!raiseOpenFileLimit(static_cast<rlim_t>(settings.rooms) * 2 + spareDescriptors)) return exitUsage;
        const auto relay = resolve(*address);
        if (!relay) return exitFailed;
        // Progress goes to stderr because standard output carries the ready line and the result to
        // the parent. The ready line is sent by awaitTurnToSend, which runLoad calls once the
        // rooms are set up.
        const relayload::LoadResult result =
            relayload::runLoad(settings, *relay, *address, relayload::awaitTurnToSend, std::cerr);
        relayload::writeResult(result, std::cout);
        // Errors of the load travel inside the result and are judged by the parent, so they do not
        // change this status.
        return 0;
    }
    settings.threads = std::min(settings.threads, settings.rooms);
    // With several processes the sockets belong to the children, and they raise their own limits;
    // the parent needs no more than a few pipes.
    if (processes == 1 && !raiseOpenFileLimit(static_cast<rlim_t>(settings.rooms) * 2 + spareDescriptors)) return exitUsage;
    const auto relay = resolve(*address);
    if (!relay) return exitFailed;

    std::string beforeFailure;
    std::string afterFailure;
    // Has to be read before the first connection is made, as the memory per connection is the
    // difference from this reading.
    const std::optional<relayload::RelayMetrics> before = readMetrics(*relay, *address, "before connecting",
                                                                      beforeFailure);
    std::optional<relayload::RelayMetrics> after;
    // Called by runLoad or runChildren between setup and the end of the run, while the connections
    // are held, so the second reading includes their memory.
    const auto afterSetUp = [&] { after = readMetrics(*relay, *address, "once connected", afterFailure); };
    const auto number = [](double value) {
        std::ostringstream text;
        // 17 significant digits bring a double back unchanged from text, so children run with
        // exactly the rate and times given here; std::to_string would keep only six decimals.
        text.precision(17);
        text << value;
        return text.str();
    };
    const auto childArguments = [&](int index) {
        // The first processes take the remainder: 10 rooms over 4 processes give 3, 3, 2 and 2.
        const int rooms = settings.rooms / processes + (index < settings.rooms % processes ? 1 : 0);
        // The first entry is only the name the child sees, as startChild executes the running
        // binary itself. Rate and thread count are passed on whole, being per client and per
        // process, while the handshake limit is shared out: 100 over 4 processes is 25 each, and
        // at least 1.
        std::vector<std::string> arguments{"pellandry-relay-load", "--child", "--server", server, "--rooms",
                                           std::to_string(rooms), "--rate", number(settings.rate), "--seconds",
                                           number(settings.seconds), "--ramp-seconds", number(settings.rampSeconds),
                                           "--threads", std::to_string(settings.threads), "--max-handshakes",
                                           std::to_string(std::max(1, settings.maxHandshakes / processes))};
        if (!sources.empty()) arguments.insert(arguments.end(), {"--source-addresses", sources});
        return arguments;
    };
    relayload::LoadResult result = processes > 1 ? relayload::runChildren(processes, childArguments, afterSetUp)
                                                 : relayload::runLoad(settings, *relay, *address, afterSetUp, std::cerr);
    // A failed reading makes the run count as failed even if all events arrived, since its text
    // becomes an error kind. This must happen before the report is printed, as the report reads
    // the errors through a reference.
    for (const std::string* failure : {&beforeFailure, &afterFailure})
        if (!failure->empty()) ++result.errors[*failure];

    const relayload::LoadReport report{settings, result, before, after};
    if (json) relayload::printJson(report, std::cout);
    else relayload::printText(report, std::cout);
    return report.succeeded() ? 0 : exitFailed;
}
