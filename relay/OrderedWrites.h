#pragma once
// OrderedWrites: the layer between a session's WebSocket stream and its socket (or TLS stream), through
// which every byte the session sends goes, one whole write at a time.
//
// Beast writes one message per write; the session frames its queued messages itself and hands them here as
// one gathered write (writeAll), so a burst of messages costs one system call. Beast still writes its own
// frames (the handshake's answer, pings, the pongs and close frames its reader sends by itself) through
// async_write_some below. Those must never land inside one of the session's frames:
//   - a write of Beast's that comes while the session's is under way is copied and written right after it,
//     and Beast hears at once that it was written (they are control frames of a few bytes);
//   - a session's write that comes while Beast's is under way waits for it.
// Everything runs on the session's one thread, so a flag says which write is under way.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <boost/system/error_code.hpp>

namespace relay {

template <typename Next>
class OrderedWrites {
public:
    using executor_type = typename Next::executor_type;
    using Buffers = std::span<const boost::asio::const_buffer>;
    using Done = std::function<void(boost::system::error_code)>;

    template <typename... Args>
    explicit OrderedWrites(Args&&... args) : next(std::forward<Args>(args)...) {}

    Next& next_layer() { return next; }
    const Next& next_layer() const { return next; }
    executor_type get_executor() { return next.get_executor(); }

    template <typename MutableBuffers, typename Token>
    auto async_read_some(const MutableBuffers& buffers, Token&& token) {
        return next.async_read_some(buffers, std::forward<Token>(token));
    }

    // Beast's writes.
    template <typename ConstBuffers, typename Token>
    auto async_write_some(const ConstBuffers& buffers, Token&& token) {
        return boost::asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
            [this](auto handler, const ConstBuffers& written) { writeForBeast(written, std::move(handler)); }, token,
            buffers);
    }

    // The session's: every byte of `buffers` (which must live until `done`), after any write under way.
    void writeAll(Buffers buffers, Done done) {
        if (busy) {
            waiting.emplace(buffers, std::move(done));
            return;
        }
        busy = true;
        boost::asio::async_write(next, buffers, [this, done = std::move(done)](boost::system::error_code error, std::size_t) mutable {
            writeHeld(error, std::move(done));
        });
    }

    // No write under way or waiting: the stream may move to another loop (MovableSocket.h).
    bool idle() const { return !busy && !waiting; }

    // Called before one of Beast's writes when no write is under way: the session starts the write of what
    // it has queued, if anything, so that Beast's frame (a close above all) goes after it.
    void beforeBeastWrites(std::function<void()> hook) { startQueued = std::move(hook); }

private:
    template <typename ConstBuffers, typename Handler>
    void writeForBeast(const ConstBuffers& buffers, Handler handler) {
        const std::size_t size = boost::asio::buffer_size(buffers);
        if (!busy && startQueued) startQueued();
        if (busy) {
            const std::size_t at = held.size();
            held.resize(at + size);
            boost::asio::buffer_copy(boost::asio::buffer(held.data() + at, size), buffers);
            const auto executor = boost::asio::get_associated_executor(handler, next.get_executor());
            boost::asio::post(executor, [handler = std::move(handler), size]() mutable { handler({}, size); });
            return;
        }
        busy = true;
        next.async_write_some(buffers, [this, handler = std::move(handler)](boost::system::error_code error,
                                                                           std::size_t size) mutable {
            busy = false;
            // A session's write that waits keeps the session, and so this layer, alive past the handler, which
            // may hold the last reference otherwise. Beast writes the rest of a frame from inside its
            // handler, before the session's may start.
            const bool sessionWaits = waiting.has_value();
            handler(error, size);
            if (sessionWaits) startWaiting();
        });
    }

    // Beast's frames that came while the session's write was under way go before that write is done.
    void writeHeld(boost::system::error_code error, Done done) {
        if (error || held.empty()) {
            busy = false;
            done(error);
            startWaiting();
            return;
        }
        writingHeld.swap(held);
        held.clear();
        boost::asio::async_write(next, boost::asio::buffer(writingHeld),
                                 [this, done = std::move(done)](boost::system::error_code error, std::size_t) mutable {
                                     writingHeld.clear();
                                     writeHeld(error, std::move(done));
                                 });
    }

    void startWaiting() {
        if (busy || !waiting) return;
        auto [buffers, done] = std::move(*waiting);
        waiting.reset();
        writeAll(buffers, std::move(done));
    }

    Next next;
    std::string held;         // Beast's frames to write after the session's
    std::string writingHeld;  // those being written
    std::optional<std::pair<Buffers, Done>> waiting;
    std::function<void()> startQueued;
    bool busy = false;
};

// The closing handshake's end, as for the stream underneath.
template <typename Next>
void teardown(boost::beast::role_type role, OrderedWrites<Next>& stream, boost::system::error_code& error) {
    using boost::beast::websocket::teardown;
    teardown(role, stream.next_layer(), error);
}

template <typename Next, typename Handler>
void async_teardown(boost::beast::role_type role, OrderedWrites<Next>& stream, Handler&& handler) {
    using boost::beast::websocket::async_teardown;
    async_teardown(role, stream.next_layer(), std::forward<Handler>(handler));
}

}  // namespace relay
