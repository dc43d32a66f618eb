// pellandry-relay: the room server of Pellandry's online games. One event loop for each core (--threads), one port: WebSocket rooms on
// "/", /metrics and /healthz beside them, and with --web-root the game's web build. SIGTERM or SIGINT closes every connection and exits 0. SIGUSR1
// drains: no new rooms, and once the last room has ended, the same exit.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include <CLI/CLI.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include "net/wire/Messages.h"
#include "net/wire/ServerAddress.h"
#include "relay/BusyShare.h"
#include "relay/LoadShedding.h"
#include "relay/Log.h"
#include "relay/Relay.h"
#include "relay/Settings.h"

namespace {

// Descriptors the relay keeps for what is not a connection: its port, standard error, Redis, the files it
// reads, and sockets still before hello or asking for /metrics.
constexpr rlim_t reservedDescriptors = 100;

// Ten thousand connections need ten thousand descriptors; the soft limit is often 1024. Returns the limit
// in force.
rlim_t raiseOpenFileLimit(const relay::Log& log) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return RLIM_INFINITY;
    if (limit.rlim_cur == limit.rlim_max) return limit.rlim_cur;
    const rlim_t before = limit.rlim_cur;
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &limit) == 0) return limit.rlim_max;
    log.write("could not raise the open-file limit to " + std::to_string(limit.rlim_max));
    return before;
}

// Past the open-file limit an accept fails and the client waits in the backlog with no answer; below it, a
// client past --max-connections is told the relay is full. So the connection limit must fit the open-file one.
// Returns the line that says it was lowered, for the log.
std::optional<std::string> fitConnectionsToOpenFiles(relay::Settings& settings, rlim_t openFiles) {
    if (openFiles == RLIM_INFINITY || openFiles >= settings.maxConnections + reservedDescriptors) return std::nullopt;
    const std::size_t fitting = openFiles > reservedDescriptors * 2 ? openFiles - reservedDescriptors : openFiles / 2;
    std::string line = "the open-file limit of " + std::to_string(openFiles) + " holds " + std::to_string(fitting) +
                       " connections: --max-connections lowered from " + std::to_string(settings.maxConnections) +
                       " (raise the limit, LimitNOFILE= under systemd, to take more)";
    settings.maxConnections = fitting;
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    relay::Settings settings;
    CLI::App cli{"pellandry-relay: the room server of Pellandry's online games"};

    std::string listen = relay::listenAddressText(settings.listen);
    std::int64_t pingIntervalMs = settings.pingInterval.count();
    std::int64_t idleTimeoutMs = settings.idleTimeout.count();
    std::int64_t handshakeTimeoutMs = settings.handshakeTimeout.count();
    std::int64_t maxPlayerTtlMs = settings.maxPlayerTtl.count();
    std::int64_t maxEmptyRoomTtlMs = settings.maxEmptyRoomTtl.count();
    std::int64_t maxUnjoinedRoomTtlMs = settings.maxUnjoinedRoomTtl.count();
    std::int64_t maxLoopLagMs = settings.maxLoopLag.count();

    const auto isListenAddress = [](const std::string& text) -> std::string {
        return relay::parseListenAddress(text) ? "" : "expected HOST:PORT (a v6 address in brackets), not " + text;
    };
    const CLI::Range positiveMs(std::int64_t{1}, std::int64_t{24} * 3600 * 1000);
    const CLI::Range ttlMs(std::int64_t{0}, std::int64_t{2147483647});

    cli.add_option("--listen", listen, "HOST:PORT to listen on; port 0 picks a free port")
        ->check(isListenAddress)
        ->capture_default_str();
    cli.add_option("--max-connections", settings.maxConnections, "connections past hello, at most")
        ->check(CLI::Range(std::size_t{1}, std::size_t{10000000}))
        ->capture_default_str();
    cli.add_option("--max-rooms", settings.maxRooms, "rooms, at most, over all game versions")
        ->check(CLI::Range(std::size_t{1}, std::size_t{10000000}))
        ->capture_default_str();
    const CLI::Range perAddress(std::size_t{1}, std::size_t{10000000});
    cli.add_option("--max-connections-per-address", settings.maxConnectionsPerAddress,
                   "connections past hello from one address, at most (players behind one shared address count together)")
        ->check(perAddress)
        ->capture_default_str();
    cli.add_option("--max-rooms-per-connection", settings.maxRoomsPerConnection,
                   "rooms made by one connection that are still open, at most")
        ->check(perAddress)
        ->capture_default_str();
    cli.add_option("--max-rooms-per-address", settings.maxRoomsPerAddress,
                   "rooms made from one address that are still open, at most")
        ->check(perAddress)
        ->capture_default_str();
    cli.add_option("--ping-interval-ms", pingIntervalMs, "how often each connection is pinged")
        ->check(positiveMs)
        ->capture_default_str();
    cli.add_option("--idle-timeout-ms", idleTimeoutMs, "a connection not heard from for this long is dropped")
        ->check(positiveMs)
        ->capture_default_str();
    cli.add_option("--handshake-timeout-ms", handshakeTimeoutMs, "from accept to hello, at most")
        ->check(positiveMs)
        ->capture_default_str();
    cli.add_option("--max-player-ttl-ms", maxPlayerTtlMs, "caps the time a room keeps an inactive player's place")
        ->check(ttlMs)
        ->capture_default_str();
    cli.add_option("--max-empty-room-ttl-ms", maxEmptyRoomTtlMs, "caps the time a room lives with nobody active")
        ->check(ttlMs)
        ->capture_default_str();
    cli.add_option("--max-unjoined-room-ttl-ms", maxUnjoinedRoomTtlMs,
                   "caps the time a room lives with nobody active when no second player ever joined it")
        ->check(ttlMs)
        ->capture_default_str();
    cli.add_option("--join-failures-per-minute", settings.joinFailuresPerMinute,
                   "failed join and rejoin attempts an address may make in 60 s before it must wait")
        ->check(CLI::Range(1, 1000000))
        ->capture_default_str();
    cli.add_option("--message-rate", settings.messageRate, "messages per second a connection may send, on average")
        ->check(CLI::Range(0.001, 1e9))
        ->capture_default_str();
    cli.add_option("--message-burst", settings.messageBurst, "messages a connection may send at once")
        ->check(CLI::Range(1.0, 1e9))
        ->capture_default_str();
    cli.add_option("--max-held-messages", settings.maxHeldMessages,
                   "with --redis: messages an event loop may hold while their rooms' writes wait for Redis; past "
                   "it the loop's room members are closed (1013) and new connections and rooms refused (32757) "
                   "until Redis answers")
        ->check(CLI::Range(std::size_t{10}, std::size_t{10000000}))
        ->capture_default_str();
    cli.add_option("--write-queue", settings.writeQueue,
                   "messages waiting to be written before a reader counts as slow and is dropped")
        ->check(CLI::Range(std::size_t{1}, std::size_t{1000000}))
        ->capture_default_str();
    // Below 5 ms a busy sweep or a page of /metrics would count as falling behind; past a minute, nobody is
    // still playing.
    cli.add_option("--max-loop-lag-ms", maxLoopLagMs,
                   "how far behind the event loop may run before the relay refuses new connections and rooms "
                   "(32757) and closes its slowest readers (1013)")
        ->check(CLI::Range(std::int64_t{relay::LoadShedding::minimumBound.count()},
                           std::int64_t{relay::LoadShedding::maximumBound.count()}))
        ->capture_default_str();
    // Above 1 there is nothing to measure; below a tenth a relay would refuse players with most of its core idle.
    double maxLoopBusyPercent = settings.maxLoopBusy * 100;
    cli.add_option("--max-loop-busy", maxLoopBusyPercent,
                   "the percentage of the time the event loop may work before the relay refuses new connections and "
                   "rooms (32757); 100 refuses nothing for it")
        ->check(CLI::Range(relay::BusyShare::minimumBound * 100, 100.0))
        ->capture_default_str();
    settings.threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, relay::Settings::maxThreads);
    CLI::Option* const threadsOption [[maybe_unused]] = cli.add_option("--threads", settings.threads,
                   "event loops, each on a thread of its own with its own rooms; the default is one for each core")
        ->check(CLI::Range(std::size_t{1}, relay::Settings::maxThreads))
        ->capture_default_str();
    std::string redis;
    std::int64_t directoryExpiryMs = settings.directoryExpiry.count();
    std::int64_t directoryLivenessMs = settings.directoryLiveness.count();
    std::int64_t directoryHeartbeatMs = settings.directoryHeartbeat.count();
    auto* redisOption = cli.add_option("--redis", redis,
                                       "redis://HOST:PORT of the room directory that several relays share")
                            ->check([](const std::string& text) -> std::string {
                                return relay::parseRedisAddress(text) ? "" : "expected redis://HOST:PORT, not " + text;
                            });
    auto* publicUrl = cli.add_option("--public-url", settings.publicUrl,
                                     "ws://HOST:PORT or wss://HOST:PORT by which clients reach this relay (for redirects)")
                          ->check([](const std::string& text) -> std::string {
                              return text.size() <= net::wire::maxUrlCharacters && net::wire::parseServerAddress(text)
                                         ? ""
                                         : "expected ws://HOST:PORT or wss://HOST:PORT, not " + text;
                          });
    redisOption->needs(publicUrl);
    publicUrl->needs(redisOption);
    cli.add_option("--directory-expiry-ms", directoryExpiryMs,
                   "how long the directory keeps a room of a relay that stopped refreshing it")
        ->check(CLI::Range(std::int64_t{300}, std::int64_t{3600} * 1000))
        ->capture_default_str();
    // Below 300 ms a busy Redis or relay would make living relays dead; above a minute, players wait that long
    // to be told that a dead relay's room is gone.
    cli.add_option("--directory-liveness-ms", directoryLivenessMs,
                   "a relay the directory has not heard from for this long is taken for dead and holds no room")
        ->check(CLI::Range(std::int64_t{300}, std::int64_t{60} * 1000))
        ->capture_default_str();
    cli.add_option("--directory-heartbeat-ms", directoryHeartbeatMs,
                   "how often the relay tells the directory it lives; at most a third of the liveness")
        ->check(CLI::Range(std::int64_t{50}, std::int64_t{20} * 1000))
        ->capture_default_str();
    auto* certificate = cli.add_option("--tls-cert", settings.tlsCertificateFile,
                                       "PEM certificate chain: the port then speaks wss:// (and https://)")
                            ->check(CLI::ExistingFile);
    auto* key = cli.add_option("--tls-key", settings.tlsKeyFile, "PEM private key of --tls-cert")->check(CLI::ExistingFile);
    certificate->needs(key);
    key->needs(certificate);
    cli.add_option("--web-root", settings.webRoot,
                   "a folder whose files (the web build of the game) are served at / beside the rooms, read "
                   "afresh for each request")
        ->check(CLI::ExistingDirectory);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // The message names the option; a usage error exits 2, as one the relay finds itself does.
        return cli.exit(error) == 0 ? 0 : 2;
    }

    settings.listen = *relay::parseListenAddress(listen);
    settings.pingInterval = std::chrono::milliseconds(pingIntervalMs);
    settings.idleTimeout = std::chrono::milliseconds(idleTimeoutMs);
    settings.handshakeTimeout = std::chrono::milliseconds(handshakeTimeoutMs);
    settings.maxPlayerTtl = std::chrono::milliseconds(maxPlayerTtlMs);
    settings.maxEmptyRoomTtl = std::chrono::milliseconds(maxEmptyRoomTtlMs);
    settings.maxUnjoinedRoomTtl = std::chrono::milliseconds(maxUnjoinedRoomTtlMs);
    settings.maxLoopLag = std::chrono::milliseconds(maxLoopLagMs);
    settings.maxLoopBusy = maxLoopBusyPercent / 100;
    if (!redis.empty()) settings.redis = relay::parseRedisAddress(redis);
    settings.directoryExpiry = std::chrono::milliseconds(directoryExpiryMs);
    settings.directoryLiveness = std::chrono::milliseconds(directoryLivenessMs);
    settings.directoryHeartbeat = std::chrono::milliseconds(directoryHeartbeatMs);
    if (const std::optional<std::string> problem = relay::directoryTimesProblem(settings)) {
        std::fprintf(stderr, "pellandry-relay: %s\n", problem->c_str());
        return 2;
    }

    const relay::LogSink sink = relay::standardErrorSink();
    const relay::Log startLog(sink);
    const std::optional<std::string> lowered = fitConnectionsToOpenFiles(settings, raiseOpenFileLimit(startLog));

    boost::asio::io_context io(1);
    relay::Relay server(io, settings, sink);
    // Caught from before the listening line on: whoever reads that line may stop the relay at once. A signal
    // that comes before the loop runs waits in the set until it does.
    boost::asio::signal_set signals(io, SIGTERM, SIGINT);
    // Draining ends in the relay's own stop. Whichever way it stops, the other set's wait must not keep the
    // loop alive.
    boost::asio::signal_set drainSignal(io, SIGUSR1);
    signals.async_wait([&](const boost::system::error_code& error, int) {
        if (error) return;
        drainSignal.cancel();
        server.stop();
    });
    drainSignal.async_wait([&](const boost::system::error_code& error, int) {
        if (error) return;
        server.drain([&] {
            signals.cancel();
            drainSignal.cancel();
        });
    });
    boost::asio::ip::tcp::endpoint bound;
    try {
        bound = server.start();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "pellandry-relay: %s\n", failure.what());
        return 1;
    }
    sink("pellandry-relay listening on " + relay::endpointText(bound));
    if (lowered) startLog.write(*lowered);
    io.run();
    return 0;
}
