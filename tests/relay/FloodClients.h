#pragma once
// Connections that keep the relay's loop busy: each says hello, makes a room of its own and then sends
// events to nobody ("others" in a room of one) as fast as its socket takes them, reading and dropping
// whatever comes back. They run on a thread of their own, so the test goes on beside them; the relay reads
// one message of each at a time, so its loop falls behind by about the work of one message times the
// connections that flood it, whatever machine it runs on. They are spread over a few threads, so that the
// relay's one thread is what falls behind, not theirs.

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace test {

class FloodClients {
public:
    explicit FloodClients(std::uint16_t port);
    ~FloodClients();  // closes every connection
    FloodClients(const FloodClients&) = delete;
    FloodClients& operator=(const FloodClients&) = delete;

    // Opens `count` more connections; they start flooding as soon as they are connected.
    void add(int count);
    int added() const { return added_; }
    // Connections whose socket has ended (refused at hello, shed, or closed by the relay otherwise).
    int ended() const { return ended_.load(); }
    // Connections not yet through the WebSocket handshake nor ended: waiting in the relay's accept queue.
    int pending() const { return added_ - settled_.load(); }
    void stop();  // every socket closed at once; the threads have ended when it returns

private:
    struct Connection;
    // One thread's connections, touched on that thread only.
    struct Loop {
        boost::asio::io_context io{1};
        boost::asio::executor_work_guard<boost::asio::io_context::executor_type> keepRunning{
            boost::asio::make_work_guard(io)};
        std::vector<std::shared_ptr<Connection>> connections;
        std::thread thread;
    };
    static constexpr int threadCount = 4;

    std::uint16_t port;
    std::string hello;
    std::string event;
    std::vector<std::unique_ptr<Loop>> loops;
    int added_ = 0;
    std::atomic<int> ended_{0};
    std::atomic<int> settled_{0};
    bool stopped = false;
};

}  // namespace test
