#pragma once
// MovableSocket: the lowest layer of a session's streams, a TCP socket that can leave its event loop for
// another one (LoopSet.h). Asio binds a socket to the io_context it was made on; this layer hands the
// descriptor over instead, making a socket of the other loop around it, while the streams above it (Beast's
// WebSocket state with whatever it read ahead, the TLS engine) stay the same objects with the same bytes.
//
// A session moves only while nothing of it is under way (Session.h), and the streams above keep nothing that
// waits on the old loop: Beast's own timeouts are off, so its timer is never armed, and TLS's internal timers
// are armed only while a read and a write both wait on the transport, which a session at rest never has.

#include <unistd.h>

#include <new>
#include <utility>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <boost/system/error_code.hpp>

namespace relay {

class MovableSocket {
public:
    using Socket = boost::asio::ip::tcp::socket;
    using executor_type = Socket::executor_type;
    using lowest_layer_type = MovableSocket;

    explicit MovableSocket(Socket socket) : socket_(std::move(socket)) {}

    executor_type get_executor() { return socket_.get_executor(); }
    lowest_layer_type& lowest_layer() { return *this; }
    Socket& socket() { return socket_; }

    template <typename Buffers, typename Token>
    auto async_read_some(const Buffers& buffers, Token&& token) {
        return socket_.async_read_some(buffers, std::forward<Token>(token));
    }
    template <typename Buffers, typename Token>
    auto async_write_some(const Buffers& buffers, Token&& token) {
        return socket_.async_write_some(buffers, std::forward<Token>(token));
    }

    void close(boost::system::error_code& error) { socket_.close(error); }
    void shutdown(Socket::shutdown_type what, boost::system::error_code& error) { socket_.shutdown(what, error); }

    // Only with no operation under way: afterwards every operation runs on `io`. On an error the socket is
    // closed, and it is a closed socket of `io` all the same.
    void moveTo(boost::asio::io_context& io, boost::system::error_code& error) {
        const auto protocol = socket_.local_endpoint(error).protocol();
        Socket::native_handle_type descriptor = -1;
        if (!error) descriptor = socket_.release(error);
        Socket moved(io);
        if (!error) moved.assign(protocol, descriptor, error);
        if (error) {
            if (descriptor >= 0) ::close(descriptor);
            boost::system::error_code ignored;
            socket_.close(ignored);
        }
        // Move-assigning a socket between two io_contexts would hand one reactor's record to the other:
        // the old one is destroyed first, and the new one made in its place.
        socket_.~Socket();
        new (&socket_) Socket(std::move(moved));
    }

private:
    Socket socket_;
};

// What Beast closes when its timeout or a failed close ends the stream.
inline void beast_close_socket(MovableSocket& stream) {
    boost::system::error_code ignored;
    stream.close(ignored);
}

// The closing handshake's end, as for the socket inside.
inline void teardown(boost::beast::role_type role, MovableSocket& stream, boost::system::error_code& error) {
    boost::beast::websocket::teardown(role, stream.socket(), error);
}

template <typename Handler>
void async_teardown(boost::beast::role_type role, MovableSocket& stream, Handler&& handler) {
    boost::beast::websocket::async_teardown(role, stream.socket(), std::forward<Handler>(handler));
}

}  // namespace relay
