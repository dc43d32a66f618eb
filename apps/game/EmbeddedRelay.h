#pragma once
// EmbeddedRelay: a room server inside the game, so that trying online play needs nothing but the game.
// When no server was given and nothing answers on the default address, the game serves that address
// itself: the relay's library on a thread of its own, listening on loopback only, so a second window on
// this machine finds it and nobody beyond this machine does.

#include <boost/asio/io_context.hpp>
#include <memory>
#include <string>
#include <thread>

namespace relay {
class Relay;
}

namespace game {

class EmbeddedRelay {
public:
    EmbeddedRelay();
    ~EmbeddedRelay();
    EmbeddedRelay(const EmbeddedRelay&) = delete;
    EmbeddedRelay& operator=(const EmbeddedRelay&) = delete;

    // Listens on 127.0.0.1:port; an empty text on success, else why not (another program took the port).
    std::string start(unsigned short port);
    bool running() const { return server != nullptr; }

private:
    boost::asio::io_context io;
    std::unique_ptr<relay::Relay> server;
    std::thread runner;
};

}  // namespace game
