/*
 * Builds one server per event loop, runs the first on the caller's io_context and the others on
 * own threads, and takes them down in an order that lets pending handlers finish. The server at
 * index i above 0 uses ownContexts[i - 1] and threads[i - 1]. The ending flag tells the destructor
 * whether the loops are already finishing by themselves.
 */
#include "relay/LoopSet.h"

#include <mutex>

#include <boost/asio/post.hpp>

#include "relay/LoopShare.h"
#include "relay/Server.h"

namespace relay {

std::size_t loopCount(const Settings& settings) {
    return std::max<std::size_t>(settings.threads, 1);
}

namespace asio = boost::asio;

namespace {

// One line at a time whichever loop writes it.
LogSink lockedSink(LogSink sink) {
    // An empty sink stays empty; wrapped, it would look callable and throw when called.
    if (!sink) return sink;
    auto mutex = std::make_shared<std::mutex>();
    return [mutex, sink = std::move(sink)](const std::string& line) {
        const std::lock_guard lock(*mutex);
        sink(line);
    };
}

}  // namespace

LoopSet::LoopSet(asio::io_context& first, Settings settings, LogSink sink)
    : share(std::make_shared<LoopShare>(settings)), first(first) {
    const std::size_t count = loopCount(settings);
    if (count > 1) sink = lockedSink(std::move(sink));
    for (std::size_t index = 0; index < count; ++index) {
        asio::io_context* io = &first;
        if (index > 0) {
            ownContexts.push_back(std::make_unique<asio::io_context>(1));
            io = ownContexts.back().get();
        }
        servers.push_back(std::make_shared<Server>(*io, settings, sink, share, index));
        share->loops.push_back(servers.back());
    }
}

LoopSet::~LoopSet() {
    servers.front()->abandon();
    for (std::size_t index = 1; index < servers.size(); ++index) {
        // This loop has no thread, so nothing else runs its server and it can be abandoned from
        // here.
        if (threads.size() < index) {
            servers[index]->abandon();
        } else if (!ending) {
            // A running loop's server is abandoned on its own thread.
            asio::post(*ownContexts[index - 1], [server = servers[index]] { server->abandon(); });
        }
    }
    for (std::thread& thread : threads) thread.join();
    if (servers.size() == 1) return;
    // A session keeps pieces on the loop it was accepted by, wherever it moved: every handler that holds one
    // runs (they end at once, their sockets closed) before any loop's io_context goes.
    for (int round = 0; round < 100; ++round) {
        // A handler run on one context may post to another, so the rounds go on until one runs
        // nothing, 100 at most. A stopped context runs nothing until restart().
        std::size_t ran = 0;
        for (const auto& io : ownContexts) {
            io->restart();
            ran += io->poll();
        }
        if (first.stopped()) {
            first.restart();
            ran += first.poll();
        }
        if (ran == 0) break;
    }
}

asio::ip::tcp::endpoint LoopSet::start() {
    const asio::ip::tcp::endpoint bound = servers.front()->start();
    // All servers start before any thread does, so no loop runs while another is still being set
    // up.
    for (std::size_t index = 1; index < servers.size(); ++index) servers[index]->start();
    for (std::size_t index = 1; index < servers.size(); ++index)
        threads.emplace_back([io = ownContexts[index - 1].get()] { io->run(); });
    return bound;
}

void LoopSet::stop() {
    ending = true;
    for (const auto& server : servers) server->stop();
}

void LoopSet::drain(std::function<void()> finished) {
    ending = true;
    servers.front()->drain(std::move(finished));
}

}  // namespace relay
