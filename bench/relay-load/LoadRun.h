#pragma once
// A load run: rooms of two clients each, made through a running relay, then every client sending events to
// the other member at a steady rate while the receiver records how long each took.
//
// [Threads] Each load thread has its own io_context and owns whole pairs of clients, so a pair's setup
// never crosses threads. The calling thread only starts the phases (by posting to each io_context) and waits;
// the figures are merged after the threads have ended, except the counts it polls while waiting, which are
// atomic.
//
// [Phases] setup: connections are opened in the order of their numbers, spread over the ramp time and never
// more than maxHandshakes at once (counted from the TCP connect to the welcome); the first of a pair creates
// the room and the second joins it once it exists. Then afterSetUp runs on the calling thread, and then the
// sending starts for every client at once, each at its own phase of the period, so the sends of all clients
// are spread evenly over time. Last every connection is closed with 1000.
//
// With sendDuringSetup the sending starts with the setup instead: a room sends from the moment both its
// members are in while later rooms still connect, as players arrive at a real relay, so a relay that
// refuses newcomers once it is busy shows what its admitted rooms get and how many it turned away.

#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "bench/relay-load/LatencyHistogram.h"
#include "net/wire/ServerAddress.h"

namespace relayload {

struct LoadSettings {
    int rooms = 0;
    double rate = 0;     // events per second sent by each client
    double seconds = 0;  // how long the events are sent
    double rampSeconds = 0;  // = 0 // connections start spread over this time (0: as fast as maxHandshakes lets)
    int threads = 1;
    int maxHandshakes = 100;  // connections between TCP connect and welcome, over all threads
    bool sendDuringSetup = false;  // = false // rooms send once ready, from the first connect on (above)
    // Local addresses the clients' sockets are bound to before they connect, client n to the (n mod size)th:
    // each address has its own ports, so a run can hold more connections than one address has ports. None:
    // the system picks.
    std::vector<boost::asio::ip::address_v4> sourceAddresses;
    std::chrono::milliseconds stepTimeout{10000};  // = 10 s // connect, handshake, hello, create or join, each
    std::chrono::milliseconds closeTimeout{3000};  // for the relay to answer the closing handshakes
    std::chrono::milliseconds drainTimeout{2000};  // for the last events to arrive after the sending ended
};

// The events each client sends in a run.
std::uint64_t eventsPerClient(const LoadSettings& settings);

struct LoadResult {
    int clients = 0;
    int roomsReady = 0;             // rooms where both members were in when the sending started (or, with
                                    // sendDuringSetup, by the end of the setup)
    double setupSeconds = 0;        // from the first connect until every room was ready or given up
    int connectionsPeak = 0;        // WebSocket connections open at once, at most
    int connectionsAtEnd = 0;       // open when the sending ended
    std::uint64_t eventsSent = 0;   // written to the socket
    std::uint64_t eventsReceived = 0;
    std::uint64_t sendsDelayed = 0;  // events that found the previous write still in flight and waited for it
    LatencyHistogram latency;        // from the sender's clock reading to the receiver's, in nanoseconds
    // The rooms whose two members were both still in when the sending ended: a relay that sheds load keeps
    // these, and they are what its figures are judged by.
    int roomsKept = 0;
    std::uint64_t keptEventsSent = 0;
    std::uint64_t keptEventsReceived = 0;
    LatencyHistogram keptLatency;
    std::map<std::string, std::uint64_t> errors;  // by kind
};

// Runs the phases above against the relay and returns once every connection is closed. Progress lines go to
// progress.
LoadResult runLoad(const LoadSettings& settings, const boost::asio::ip::tcp::endpoint& relay,
                   const net::wire::ServerAddress& address, const std::function<void()>& afterSetUp, std::ostream& progress);

}  // namespace relayload
