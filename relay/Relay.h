#pragma once
// Relay: the room server of Pellandry's online games, usable inside any process that runs an io_context.
//
//     boost::asio::io_context io;
//     relay::Relay relay(io, settings);                  // lines go to standard error
//     boost::asio::ip::tcp::endpoint where = relay.start();  // throws std::runtime_error if it cannot listen
//     io.run();                                          // on one thread; returns once stopped
//     ...
//     relay.stop();                                      // from any thread: 1001 to everyone, then done
//
// With settings.threads at 1 one io_context thread serves the relay: its rooms and connections are touched
// on that thread only, so a room's messages are handled one at a time in one order. With more, the relay
// runs that many event loops (LoopSet.h): the given io_context is the first, the others run on threads of
// the relay's own, and each room with its members' connections is served by one of them, so the same holds
// for every room. Several relays may share a process (and an io_context); none keeps global state. Destroy
// a Relay only after its io_context stopped running, or on that thread: what is still open is then closed
// without a goodbye.

#include <functional>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "relay/Log.h"
#include "relay/Settings.h"

namespace relay {

class LoopSet;

// "127.0.0.1:40000", "[::1]:40000": how the relay writes an address in its lines.
std::string endpointText(const boost::asio::ip::tcp::endpoint& endpoint);

class Relay {
public:
    Relay(boost::asio::io_context& io, Settings settings);
    Relay(boost::asio::io_context& io, Settings settings, LogSink sink);
    ~Relay();
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    // Binds and listens (port 0: a free one) and returns where; call it before running the io_context or
    // on its thread. Accepting and the sweep start with the io_context.
    boost::asio::ip::tcp::endpoint start();

    // Graceful: no more accepts, every connection closed with 1001 (going away) and, after a second at
    // most, its socket; then the relay leaves the io_context without work of its own.
    void stop();

    // From any thread: take no new rooms (creates go to another relay of the shared directory, or are
    // refused), and once the last room has ended call `finished` on the io_context's thread and stop.
    void drain(std::function<void()> finished = {});

private:
    std::unique_ptr<LoopSet> loops;
};

}  // namespace relay
