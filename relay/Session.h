#pragma once
// Session: one accepted socket, from its HTTP request to its close.
//
// Lifecycle, one phase after the other:
//   http       one request is read (header at most 8 KiB, no body). A WebSocket upgrade of "/" is accepted
//              and goes on; any other request is answered and the socket closed.
//   webSocket  the reader takes one message at a time and hands it to the host. Messages to send wait in
//              a bounded queue of shared texts, one written at a time. A peer that stops taking data is a
//              slow reader: once write-queue messages were queued while no write completed, or
//              backlogFactor times that many wait at all, the socket is closed at once.
//   closing    a close frame goes out once the messages queued ahead of it are written; the reader then
//              waits for the peer's close frame. Nothing more is sent or handed on.
//   finished   the reader has stopped and the socket is closed; the host has heard ended() once.
//
// There is always exactly one operation that carries the session forward (the HTTP read or write, the
// WebSocket accept, the WebSocket read), and only its completion finishes the session. Writes and pings
// run beside it; when they fail they close the socket, and that ends the carrying operation.
//
// A session keeps no timer: the server's sweep calls sweep() on every session (handshake, idle and close
// deadlines, pings). Handlers keep the session alive through shared_from_this(), and everything runs on
// the thread of the io_context.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "relay/Http.h"
#include "relay/RoomDirectory.h"
#include "relay/Settings.h"
#include "relay/TokenBucket.h"

namespace relay {

using SharedText = std::shared_ptr<const std::string>;

// Why a connection closed, as its log line says it.
enum class CloseReason {
    left,               // the peer closed, or went away
    timedOut,           // no hello in time, or nothing heard for the idle timeout
    slowReader,
    tooManyMessages,
    messageTooBig,
    shutdown,
    replaced,           // its place was taken by a rejoin on another connection
    refusedAtCapacity,
    protocolError,      // bad HTTP, a bad WebSocket frame, or a first message that is not hello
    answeredHttp,       // a plain HTTP request, answered
};

const char* closeReasonText(CloseReason reason);

class Session;

// What a session needs from the server that holds it.
class SessionHost {
public:
    virtual ~SessionHost() = default;
    virtual const Settings& settings() const = 0;
    virtual HttpAnswer answerHttp(HttpRoute route) = 0;
    // One whole WebSocket message, while the session is open for messages.
    virtual void received(Session& session, bool isText, std::string_view payload) = 0;
    // Once, when the session is finished.
    virtual void ended(Session& session, CloseReason reason) = 0;
};

class Session : public std::enable_shared_from_this<Session> {
public:
    using Clock = std::chrono::steady_clock;
    // How long a closing handshake may take before the socket is closed anyway.
    static constexpr std::chrono::seconds closeTimeout{1};
    // A reader whose writes do complete, but more slowly than its room sends, is dropped once this many
    // times write-queue messages wait for it.
    static constexpr std::size_t backlogFactor = 16;

    Session(boost::asio::ip::tcp::socket socket, ConnectionId id, boost::asio::ip::tcp::endpoint remote,
            std::shared_ptr<SessionHost> host, TimePoint now);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Reads the HTTP request.
    void start();

    ConnectionId id() const { return id_; }
    const boost::asio::ip::tcp::endpoint& remote() const { return remote_; }
    // The peer's address without its port, as the join limiter counts it (v4 also when mapped into v6).
    std::string addressKey() const;

    // After hello the handshake deadline no longer applies; the idle timeout does.
    void markPastHello(int protocol) {
        pastHello = true;
        protocol_ = protocol;
    }
    // The protocol version spoken on this connection: 1 until hello said otherwise.
    int protocol() const { return protocol_; }

    // [Sending] Ignored unless the WebSocket is open; false when the text was not queued.
    bool send(SharedText text);
    // The same without the slow-reader check: for a replay, a burst bounded by the room's kept events.
    bool sendBurst(SharedText text);
    // Graceful: the close frame follows what is queued. The reason is logged and sent in the frame.
    void closeWith(std::uint16_t code, CloseReason reason);
    // At once: the socket is closed, nothing more is written.
    void drop(CloseReason reason);
    // The relay is stopping: what waits to be written is dropped, then close 1001.
    void shutdown();

    // [Rate] False when the peer sent one message too many.
    bool takeMessageToken(TimePoint now);

    // [Time] Deadlines and pings, checked by the server's sweep.
    void sweep(TimePoint now);

private:
    enum class Phase : std::uint8_t { http, webSocket, closing, finished };
    struct HttpExchange;

    void onRequest(boost::beast::error_code error);
    void acceptWebSocket();
    void onWebSocketAccepted(boost::beast::error_code error);
    void answer(HttpAnswer answer, CloseReason reason);
    void readNext();
    void onRead(boost::beast::error_code error);
    void writeNext();
    void onWritten(boost::beast::error_code error);
    void ping();
    void startClose();
    void closeSocket();
    void finish(CloseReason reason);
    CloseReason reasonFor(boost::beast::error_code error) const;

    boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws;
    boost::beast::flat_buffer buffer;
    std::unique_ptr<HttpExchange> http;  // only while the request is read and answered
    std::vector<SharedText> queue;       // the front one is in flight while `writing`
    std::shared_ptr<SessionHost> host;
    boost::asio::ip::tcp::endpoint remote_;
    ConnectionId id_;
    TimePoint since;      // accepted, or (once closing) when the close began
    TimePoint lastHeard;  // the last message or control frame
    TimePoint lastWritten;  // the last message or ping written to the client
    TimePoint nextPing;     // no second ping before this, answered or not
    std::chrono::milliseconds pingOffset;  // how much sooner than the interval this connection is pinged
    TokenBucket bucket;
    std::optional<CloseReason> closeReason;  // set by whoever started the close
    std::uint32_t queuedSinceWritten = 0;  // messages queued since a write last completed
    std::uint16_t closeCode = 0;
    int protocol_ = 1;
    Phase phase = Phase::http;
    bool pastHello = false;
    bool writing = false;
    bool pinging = false;
    bool closeSent = false;
    bool socketClosed = false;
};

}  // namespace relay
