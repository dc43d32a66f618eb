#pragma once
// EmbeddedRelay: a room server inside the game, so that trying online play needs nothing but the game.
// When no server was given and nothing answers on the default address, the game serves that address
// itself: the relay's library on a thread of its own, listening on loopback only, so a second window on
// this machine finds it and nobody beyond this machine does. Its rooms go with it: it stops when the game
// ends, closing every connection with 1001 (going away), and the game leaves its own room before that
// (game::leaveRoomBeforeQuitting).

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

    // Listens on 127.0.0.1:port (0: a free one); an empty text on success, else why not (another program
    // took the port).
    std::string start(unsigned short port);
    bool running() const { return server != nullptr; }
    // Where it listens, once started.
    unsigned short port() const { return boundPort; }

private:
    boost::asio::io_context io;
    std::unique_ptr<relay::Relay> server;
    std::thread runner;
    unsigned short boundPort = 0;
};

}  // namespace game
