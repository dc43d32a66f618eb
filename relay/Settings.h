#pragma once
// Settings: everything the relay can be told, with the defaults of pellandry-relay's command line. One
// value per field; the program fills it from its options, a game that runs a relay of its own fills it in code.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace relay {

struct ListenAddress {
    std::string host = "127.0.0.1";  // a numeric address or a name to resolve
    std::uint16_t port = 4121;       // 0 picks a free port
};

// "HOST:PORT", "[v6 address]:PORT"; nothing when the text is neither.
std::optional<ListenAddress> parseListenAddress(std::string_view text);

// "127.0.0.1:4121", "[::1]:4121".
std::string listenAddressText(const ListenAddress& address);

struct RedisAddress {
    std::string host;
    std::uint16_t port = 6379;
};

// "redis://HOST", "redis://HOST:PORT", "redis://[v6 address]:PORT", with an optional "/"; nothing otherwise.
std::optional<RedisAddress> parseRedisAddress(std::string_view url);

struct Settings;

// What is wrong with the directory's times taken together, nothing when they fit: a heartbeat at most a
// third of the liveness, so that two late or lost ones do not make a living relay dead.
std::optional<std::string> directoryTimesProblem(const Settings& settings);

struct Settings {
    static constexpr std::size_t maxThreads = 64;

    ListenAddress listen;
    // [TLS] Both PEM files, or neither: then the port speaks plain ws:// and http://.
    std::string tlsCertificateFile;  // the certificate chain, the node's own first
    std::string tlsKeyFile;

    // [Web] A folder whose files are served at "/" beside the rooms (StaticFiles.h); none when empty.
    std::string webRoot;

    // [Several relays] With a Redis address, rooms are claimed in the directory that relays share there, and
    // requests for rooms held elsewhere are redirected to the public URL of the relay that holds them.
    std::optional<RedisAddress> redis;
    std::string publicUrl;                                // ws:// or wss:// URL of this relay, for redirects
    std::chrono::milliseconds directoryExpiry{15000};     // = 15 s // a dead relay's rooms leave the directory
    // = 2 s // a relay whose heartbeat the directory has not had for this long is taken for dead: its rooms
    // are held by nobody from then on
    std::chrono::milliseconds directoryLiveness{2000};
    std::chrono::milliseconds directoryHeartbeat{500};  // = 500 ms // how often a relay tells the directory it lives

    // [Limits]
    std::size_t maxConnections = 20000;  // = 20000 // connections past hello
    std::size_t maxRooms = 10000;        // = 10000 // over all game versions
    std::chrono::milliseconds maxPlayerTtl{3900000};     // = 65 min // caps a room's playerTtlMs
    std::chrono::milliseconds maxEmptyRoomTtl{3900000};  // = 65 min // caps a room's emptyRoomTtlMs
    // = 60 s // and that of a room no second member ever joined: an abandoned room, or a name held for nothing
    std::chrono::milliseconds maxUnjoinedRoomTtl{60000};
    int joinFailuresPerMinute = 20;      // = 20 // failed join and rejoin attempts an address may make in 60 s
    std::size_t keptEvents = 512;        // = 512 // a room's events kept for the replay on rejoin
    std::size_t keptEventBytes = 12288;  // = 12 KiB // and the memory they hold (relay/ReplayLog.h)
    // [Limits of one address] far above what a household behind one address uses, so that one address
    // cannot take every connection or room of the relay. A room counts against the connection that made it,
    // and that connection's address, until the room ends.
    std::size_t maxConnectionsPerAddress = 64;  // = 64 // connections past hello
    std::size_t maxRoomsPerConnection = 8;      // = 8
    std::size_t maxRoomsPerAddress = 32;        // = 32

    // [Connections]
    std::chrono::milliseconds pingInterval{15000};      // = 15 s
    std::chrono::milliseconds idleTimeout{25000};       // = 25 s // nothing heard, not even a pong: dropped
    std::chrono::milliseconds handshakeTimeout{10000};  // = 10 s // from accept to hello
    double messageRate = 50;    // = 50 // messages a connection may send each second, on average
    double messageBurst = 200;  // = 200 // and at once
    // = 64 // messages queued for a connection while none of its writes completes; one more and it is a
    // slow reader (see Session.h for a reader that is merely behind)
    std::size_t writeQueue = 64;

    // [Loops] = 1 // event loops, each on its own thread with its own rooms (relay/LoopSet.h); pellandry-relay's
    // default is one for each core, at most maxThreads
    std::size_t threads = 1;

    // [Load] = 100 ms // how far behind the loop may run before the relay refuses new connections and rooms
    // and sheds its slowest readers (LoadShedding.h); 5 ms to 60 s
    std::chrono::milliseconds maxLoopLag{100};
    // [Load] = 0.85 // the share of the time the loop may work before the relay refuses new connections and
    // rooms (BusyShare.h); 0.1 to 1, and 1 refuses nothing for it
    double maxLoopBusy = 0.85;
    // [Stored rooms] = 100000 // messages a loop may hold while the writes before them wait for Redis; past
    // it the loop's room members are closed (1013) and hellos and creates refused until Redis answers
    std::size_t maxHeldMessages = 100000;
};

}  // namespace relay
