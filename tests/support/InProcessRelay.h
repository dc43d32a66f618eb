#pragma once
// InProcessRelay: a pellandry-relay inside the test's process, on a free loopback port, served by a thread
// of its own as the game's embedded relay is. Stopped and joined when it goes.

#include <boost/asio/io_context.hpp>
#include <memory>
#include <string>
#include <thread>

#include "relay/Relay.h"

namespace test {

class InProcessRelay {
public:
    // On `port`, or a free one when it is 0.
    explicit InProcessRelay(relay::Settings settings = {}, unsigned short wantedPort = 0) {
        settings.listen = {"127.0.0.1", wantedPort};
        server = std::make_unique<relay::Relay>(io, settings, [](const std::string&) {});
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
    unsigned short boundPort() const { return port; }

private:
    boost::asio::io_context io;
    std::unique_ptr<relay::Relay> server;
    unsigned short port = 0;
    std::thread runner;
};

}  // namespace test
