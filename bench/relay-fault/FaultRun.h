#pragma once
// A fault run: healthy rooms of two clients play through a running relay while a crowd of junk clients
// hits it at once, and the run checks that the relay keeps its promises to the healthy ones.
//
// [Healthy rooms] Each room's host sends numbered events to all, its guest numbered events to the others,
// both at a steady rate, before, during and after the junk. Every receiver checks each sender's numbers
// come one after the other (nothing lost, nothing reordered) and the relay's seq only rises; the host,
// which receives every event of its room, also checks that no seq is missing.
//
// [Junk] launched all at once, one kind after the other in turn:
//   randomBytes    connects and writes bytes that are no HTTP request
//   halfHandshake  writes the first lines of a WebSocket upgrade and never finishes it
//   oversize       says hello, then sends a message of 64 KiB (the limit is 4 KiB)
//   flood          says hello, then sends valid but useless requests as fast as it can
//   nonReader      says hello, sends requests whose answers it never reads, and goes quiet
// Each kind must be gone within the relay limit that applies to it (see FaultSettings); the junk as a whole
// is gone when the relay's open sockets are down to the healthy ones again.
//
// [Threads] The clients run on one io_context on the calling thread; a second thread reads /metrics every
// 250 ms (memory and open sockets), so that a slow answer never delays the healthy clients.

#include <boost/asio/ip/tcp.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "net/wire/ServerAddress.h"

namespace relayfault {

enum class JunkKind { randomBytes, halfHandshake, oversize, flood, nonReader };
inline constexpr std::size_t junkKinds = 5;
const char* junkKindName(JunkKind kind);

struct FaultSettings {
    int rooms = 100;
    int junk = 1000;
    double rate = 5;              // = 5 // events per second from each healthy client
    double warmSeconds = 2;       // = 2 // healthy play before the junk comes
    double playSeconds = 35;      // = 35 // healthy play from the junk's start; must outlast its limits
    // The relay's limits, as it was started with them: what the junk is judged by.
    std::chrono::milliseconds handshakeTimeout{10000};
    std::chrono::milliseconds idleTimeout{25000};
    std::chrono::milliseconds slack{3000};  // = 3 s // sweep granularity and a loaded machine
    double maxResidentMiB = 256;            // = 256 // the relay's memory bound for the whole run
};

struct JunkFigures {
    int started = 0;
    int ended = 0;  // connections the relay ended that the client saw end (a nonReader sees none)
    std::chrono::milliseconds slowestEnd{0};
    std::chrono::milliseconds limit{0};
};

struct FaultResult {
    int roomsReady = 0;
    std::uint64_t eventsSent = 0;
    std::uint64_t eventsReceived = 0;
    std::uint64_t eventsExpected = 0;
    std::uint64_t lost = 0;
    std::uint64_t reordered = 0;
    int healthyDropped = 0;  // healthy connections that ended before the run did
    std::array<JunkFigures, junkKinds> junk{};
    std::optional<std::chrono::milliseconds> junkGone;  // from the junk's start until only healthy sockets remained
    std::chrono::milliseconds junkLimit{0};
    double residentBeforeMiB = 0;  // with the healthy rooms, before the junk
    double residentPeakMiB = 0;
    std::vector<std::string> errors;

    bool passed(const FaultSettings& settings) const;
};

FaultResult runFault(const FaultSettings& settings, const boost::asio::ip::tcp::endpoint& relay,
                     const net::wire::ServerAddress& address, std::ostream& progress);

void printReport(const FaultSettings& settings, const FaultResult& result, std::ostream& out);

}  // namespace relayfault
