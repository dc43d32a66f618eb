#pragma once
// InProcessRelay: a pellandry-relay inside the test's process, on a free loopback port, served by a thread
// of its own as the game's embedded relay is. Stopped and joined when it goes.

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "relay/Relay.h"

namespace test {

class InProcessRelay {
public:
    // On `port`, or a free one when it is 0.
    explicit InProcessRelay(relay::Settings settings = {}, unsigned short wantedPort = 0) {
        settings.listen = {"127.0.0.1", wantedPort};
        server = std::make_unique<relay::Relay>(io, settings, [this](const std::string& line) {
            const std::lock_guard<std::mutex> lock(linesMutex);
            lines.push_back(line);
        });
        port = server->start().port();
        runner = std::thread([this] { io.run(); });
    }
    ~InProcessRelay() {
        server->stop();
        runner.join();
    }
    InProcessRelay(const InProcessRelay&) = delete;
    InProcessRelay& operator=(const InProcessRelay&) = delete;

    std::string url() const { return "ws://127.0.0.1:" + std::to_string(port); }
    // Waits for a line of the relay's log (after its time stamp) that holds `text`; the relay writes them
    // from its own thread.
    bool waitForLine(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        do {
            {
                const std::lock_guard<std::mutex> lock(linesMutex);
                for (const std::string& line : lines)
                    if (line.find(text) != std::string::npos) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }
    // Takes no new rooms from now on, and stops once its last room has ended.
    void drain() { server->drain(); }
    unsigned short boundPort() const { return port; }

private:
    boost::asio::io_context io;
    // Before the relay, so they outlive it: it writes its lines until it is gone.
    std::mutex linesMutex;
    std::vector<std::string> lines;
    std::unique_ptr<relay::Relay> server;
    unsigned short port = 0;
    std::thread runner;
};

}  // namespace test
