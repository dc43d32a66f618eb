/*
 * Floods a relay with WebSocket connections, spread round robin over a few threads that each run
 * their own io_context. A connection chains its asynchronous steps: connect, handshake, then one
 * endless read chain beside one endless write chain. A failure in either chain ends the
 * connection. Connections report back only through two atomic counters, and stopping closes the
 * sockets on their own threads before joining them.
 */
#include "tests/relay/FloodClients.h"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>


#include "net/wire/Codec.h"

namespace test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace wire = net::wire;
using tcp = asio::ip::tcp;

struct FloodClients::Connection : std::enable_shared_from_this<Connection> {
    FloodClients& owner;
    beast::websocket::stream<tcp::socket> socket;
    beast::flat_buffer incoming;
    std::string create;
    bool ended = false;
    bool settled = false;

    // Runs after the handshake and again from end(), so the flag keeps a connection from being
    // counted twice. One that fails to connect is counted too, or it would stay pending for good.
    void settle() {
        if (settled) return;
        settled = true;
        ++owner.settled_;
    }

    Connection(FloodClients& flood, boost::asio::io_context& io, int number) : owner(flood), socket(io) {
        create = wire::encode(wire::ClientMessage{wire::CreateRoom{"FLOOD" + std::to_string(number), 1, 0, 0}});
    }

    void start() {
        socket.next_layer().async_connect(
            {asio::ip::make_address("127.0.0.1"), owner.port}, [self = shared_from_this()](beast::error_code error) {
                if (error) return self->end();
                self->socket.async_handshake("127.0.0.1:" + std::to_string(self->owner.port), "/",
                                             [self](beast::error_code handshake) {
                                                 if (handshake) return self->end();
                                                 self->settle();
                                                 self->readNext();
                                                 self->write(self->owner.hello, 0);
                                             });
            });
    }

    // hello, then create, then the event again and again: the relay reads them in order.
    void write(const std::string& text, int step) {
        // The buffer does not copy the text, so it must outlive the write: self keeps create
        // alive, and the owner keeps hello and event. The next write starts only when this one
        // completes, as the stream allows one at a time.
        socket.async_write(asio::buffer(text), [self = shared_from_this(), step](beast::error_code error, std::size_t) {
            if (error) return self->end();
            self->write(step == 0 ? self->create : self->owner.event, 1);
        });
    }

    void readNext() {
        socket.async_read(incoming, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) return self->end();
            self->incoming.consume(self->incoming.size());
            self->readNext();
        });
    }

    // Closing the socket makes the other chain's outstanding operation fail, and its handler comes
    // here again; the flag makes that second call harmless.
    void end() {
        if (ended) return;
        ended = true;
        ++owner.ended_;
        settle();
        beast::error_code ignored;
        socket.next_layer().close(ignored);
    }
};

FloodClients::FloodClients(std::uint16_t relayPort) : port(relayPort) {
    hello = wire::encode(wire::ClientMessage{wire::Hello{"flood", "flood", 1}});
    // Many short texts: the relay's reading of it is what costs, and it stays well inside a message.
    event = wire::encode(wire::ClientMessage{
        wire::SendEvent{3, net::Receivers::others, std::vector<std::string>(100, std::string(30, 'x'))}});
    for (int index = 0; index < threadCount; ++index) {
        auto loop = std::make_unique<Loop>();
        // The work guard keeps run() from returning while the loop has no connections yet.
        loop->thread = std::thread([&io = loop->io] { io.run(); });
        loops.push_back(std::move(loop));
    }
}

FloodClients::~FloodClients() { stop(); }

void FloodClients::add(int count) {
    // Numbers go on from the last call, so room names stay distinct: after add(100), add(50) makes
    // FLOOD100 to FLOOD149.
    for (int number = added_; number < added_ + count; ++number) {
        Loop& loop = *loops[static_cast<std::size_t>(number % threadCount)];
        asio::post(loop.io, [this, &loop, number] {
            auto connection = std::make_shared<Connection>(*this, loop.io, number);
            loop.connections.push_back(connection);
            connection->start();
        });
    }
    added_ += count;
}

void FloodClients::stop() {
    // The destructor calls this again after an explicit stop, and a thread can be joined only
    // once.
    if (stopped) return;
    stopped = true;
    for (auto& loop : loops) {
        asio::post(loop->io, [&loop = *loop] {
            for (const auto& connection : loop.connections) connection->end();
            loop.connections.clear();
            // Without the guard, run() returns once the cancelled handlers have run.
            loop.keepRunning.reset();
        });
    }
    for (auto& loop : loops) loop->thread.join();
}

}  // namespace test
