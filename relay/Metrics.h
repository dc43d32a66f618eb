#pragma once
// Metrics: the relay's counters and their Prometheus text form (GET /metrics). Every name starts with
// pellandry_relay_, except process_resident_memory_bytes, which keeps the name every exporter gives it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace relay {

// The limits whose refusals are counted apart: most share one error code, and an operator needs to know
// which limit players meet.
enum class Limit : std::uint8_t {
    connections,            // the relay's connections past hello
    connectionsPerAddress,
    rooms,                  // the relay's rooms
    roomsPerConnection,
    roomsPerAddress,
    eventSize,              // an event whose relayed form would be larger than a client takes
    loopLag,                // hellos and creates while the relay's loop is behind (LoadShedding.h)
    loopBusy,               // hellos and creates while the loop works most of the time (BusyShare.h)
    heldMessages,           // hellos and creates while too many messages wait for Redis (--max-held-messages)
};
inline constexpr std::size_t limitCount = 9;

// The label of the limit in /metrics: "connections_per_address", ...
const char* limitName(Limit limit);

// Counters only grow; they live as long as the relay.
struct Metrics {
    std::uint64_t connectionsAccepted = 0;
    std::uint64_t messagesIn = 0;   // WebSocket data messages received, refused ones too
    std::uint64_t messagesOut = 0;  // messages queued for a connection: a broadcast counts once per receiver
    std::uint64_t slowReadersDropped = 0;
    std::uint64_t sessionsShed = 0;    // closed because the loop was behind (LoadShedding.h)
    std::uint64_t eventsReplayed = 0;  // events sent again to members that rejoined
    std::uint64_t redirects = 0;       // creates, joins and rejoins sent to another relay
    std::uint64_t connectionsMoved = 0;  // to the loop of the room they created or joined (LoopSet.h)
    // [Stored rooms] (with --redis)
    std::uint64_t roomsLoaded = 0;            // rooms taken on from their state in Redis
    std::uint64_t roomStateWrites = 0;        // rooms' changes written, one per room and write
    std::uint64_t roomStateWritesFailed = 0;  // unanswered, or refused because another relay holds the room
    std::uint64_t roomStatesRestored = 0;     // rooms written whole again after Redis lost their state
    std::uint64_t roomsGivenUp = 0;           // taken on by another relay while this one was taken for dead
    std::map<int, std::uint64_t> errorsByCode;  // error answers sent, by code
    std::array<std::uint64_t, limitCount> refusalsByLimit{};  // indexed by Limit
    std::array<std::uint64_t, 4> httpAnswersByClass{};       // plain HTTP answers: [0] 2xx ... [3] 5xx

    void countRefusal(Limit limit) { ++refusalsByLimit[static_cast<std::size_t>(limit)]; }
    void countHttpAnswer(unsigned status) {
        if (status >= 200 && status < 600) ++httpAnswersByClass[status / 100 - 2];
    }
};

// What the shared room directory's connection has counted; they only grow.
struct DirectoryCounts {
    std::uint64_t registrations = 0;      // the rooms held registered again: at each connect, and after a lost liveness
    std::uint64_t roomsRegistered = 0;    // rooms in those registrations
    std::uint64_t livenessLost = 0;       // heartbeats on a connection in use that found the liveness key gone
    std::uint64_t roomsHeldElsewhere = 0; // refreshes that found a room of this relay held by another
    std::uint64_t settlingRefusals = 0;   // creates refused while the directory gathered its rooms again
    std::uint64_t unanswered = 0;         // connections given up because Redis did not answer within the liveness
};

// What is true right now.
struct Gauges {
    std::size_t connections = 0;      // past hello
    std::size_t connectionsOpen = 0;  // every accepted socket, HTTP ones too
    std::size_t rooms = 0;
    bool draining = false;           // takes no new rooms, exits after the last
    double loopLagSeconds = 0;       // smoothed
    double loopLagWorstSeconds = 0;  // the largest single reading since the start
    bool refusingForLag = false;     // new connections and rooms are refused while the loop is behind
    double loopBusyShare = 0;        // of the time, smoothed
    bool refusingForBusy = false;    // new connections and rooms are refused while the loop works near its bound
    // The shared room directory answers; nothing on a relay without one, so that an alert on 0 means only
    // a directory that is there and cannot be reached.
    std::optional<bool> directoryReachable;
    std::optional<DirectoryCounts> directory;  // nothing on a relay without one, as above
    std::vector<std::size_t> roomsByLoop;      // the rooms of each event loop, in the loops' order
};

// [Loops] One loop's figures added to the relay's (LoopSet.h): counts and sizes add up, the lag is the worst
// loop's, and the directory is reachable only when it is from every loop.
void addLoop(Metrics& total, const Metrics& loop);
void addLoop(Gauges& total, const Gauges& loop);

// The resident set size from /proc/self/statm, when it can be read.
std::optional<std::uint64_t> residentMemoryBytes();

std::string metricsText(const Metrics& metrics, const Gauges& gauges, std::optional<std::uint64_t> residentBytes);

}  // namespace relay
