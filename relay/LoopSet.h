#pragma once
// LoopSet: the event loops of one relay, each a server (Server.h) with its own io_context, thread, rooms and
// sessions. The first loop runs on the io_context the relay was given, on the caller's thread; the others
// on threads of their own, started by start() and joined by the destructor.
//
// A room lives on the loop its key hashes to (LoopShare::loopOf), so any loop knows where it is. The first
// loop accepts and hands the connections to each loop in turn; a connection that creates or joins a room of
// another loop moves there (Server::moveToRoomLoop), so that everything a room does happens on one thread
// with no lock. What holds over the whole relay (limits, connection numbers) is shared and locked only at
// hello, create, join and the end of a connection or room.
//
// Several loops' log lines go to the one sink through a lock.

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "relay/Log.h"
#include "relay/Settings.h"

namespace relay {

class Server;
struct LoopShare;

// The loops a relay runs: `threads`, at least one. With --redis every loop writes its rooms' changes to Redis
// through the first loop's one connection (StoreLink.h).
std::size_t loopCount(const Settings& settings);

class LoopSet {
public:
    LoopSet(boost::asio::io_context& first, Settings settings, LogSink sink);
    // Loops still running are abandoned (nothing more is written) and their threads joined; after stop()
    // or a drain, their connections are given the time their closing takes.
    ~LoopSet();
    LoopSet(const LoopSet&) = delete;
    LoopSet& operator=(const LoopSet&) = delete;

    boost::asio::ip::tcp::endpoint start();
    void stop();
    void drain(std::function<void()> finished);

private:
    std::shared_ptr<LoopShare> share;
    boost::asio::io_context& first;
    std::vector<std::unique_ptr<boost::asio::io_context>> ownContexts;  // the loops after the first
    std::vector<std::shared_ptr<Server>> servers;
    std::vector<std::thread> threads;
    std::atomic<bool> ending{false};  // stop() or drain() was asked for: the loops end by themselves
};

}  // namespace relay
