#pragma once
// Session: one accepted socket, from its HTTP request to its close.
//
// Lifecycle, one phase after the other:
//   http       one request is read (header at most 8 KiB, no body). A WebSocket upgrade of "/" is accepted
//              and goes on; any other request is answered and the socket closed. The request must come
//              within the handshake deadline; the answer (a file of the web root, perhaps) is written a
//              piece at a time and may take as long as the peer keeps taking it, each piece within the
//              idle timeout.
//   webSocket  the reader takes one message at a time and hands it to the host. Messages to send wait in
//              a bounded queue of shared texts, several going out in one gathered write. A peer that stops
//              taking data is a slow reader: once write-queue messages were queued while no write
//              completed, or backlogFactor times that many wait at all, the socket is closed at once.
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
//
// A session past hello may move to another loop of the relay (LoopSet.h): paused, it reads nothing after the
// message that asked for the move; once nothing of it is under way its socket goes to the other loop's
// io_context and its host becomes that loop's server, and there it reads on. Whatever the peer sent after
// that message stays in the streams' buffers, which move with the session.
//
// On a TLS port the handshake comes first and belongs to the http phase (its deadline is the handshake's);
// everything after it is the same over the TLS stream, whose type is the only difference (Session.cpp).

#include <chrono>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include "relay/Http.h"
#include "relay/RoomDirectory.h"
#include "relay/Settings.h"
#include "relay/SharedText.h"
#include "relay/TokenBucket.h"

namespace relay {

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
    shedUnderLoad,      // the relay's loop fell behind and this reader was among the slowest (LoadShedding.h)
    roomTakenOn,        // its room is held by another relay now: the client comes back and is sent there
};

const char* closeReasonText(CloseReason reason);

class Session;

// What a session needs from the server that holds it.
class SessionHost {
public:
    virtual ~SessionHost() = default;
    virtual const Settings& settings() const = 0;
    // The answer may come later (from the relay's other loops), but always on the session's loop.
    virtual void answerHttp(const HttpRequest& request, std::function<void(HttpAnswer)> answered) = 0;
    // Every HTTP answer written, the session's own refusals of a bad request too.
    virtual void answeredHttp(unsigned status) = 0;
    // One whole WebSocket message, while the session is open for messages.
    virtual void received(Session& session, bool isText, std::string_view payload) = 0;
    // A session with messages to write asks to be written once what queued them is done. While the host
    // handles a message it may take the session, and have it write (flushQueued) when that handling ends:
    // then no handler needs posting for it, nor a turn of the loop. False leaves the session to post one.
    virtual bool takeFlush(std::shared_ptr<Session> session) = 0;
    // Once, when the session is finished.
    virtual void ended(Session& session, CloseReason reason) = 0;
};

class Session {
public:
    using Clock = std::chrono::steady_clock;
    // How long a closing handshake may take before the socket is closed anyway.
    static constexpr std::chrono::seconds closeTimeout{1};
    // A reader whose writes do complete, but more slowly than its room sends, is dropped once this many
    // times write-queue messages wait for it.
    static constexpr std::size_t backlogFactor = 16;

    virtual ~Session() = default;

    // Reads the HTTP request (after the TLS handshake, on a TLS port).
    virtual void start() = 0;

    virtual ConnectionId id() const = 0;
    virtual const boost::asio::ip::tcp::endpoint& remote() const = 0;
    // The peer's address without its port, as the join limiter counts it (v4 also when mapped into v6).
    std::string addressKey() const;

    // After hello the handshake deadline no longer applies; the idle timeout does.
    virtual void markPastHello(int protocol) = 0;
    // The protocol version spoken on this connection: 1 until hello said otherwise.
    virtual int protocol() const = 0;

    // [Sending] Ignored unless the WebSocket is open; false when the text was not queued.
    virtual bool send(SharedText text) = 0;
    // The same without the slow-reader check: for a replay, a burst bounded by the room's kept events.
    virtual bool sendBurst(SharedText text) = 0;
    // Graceful: the close frame follows what is queued. The reason is logged and sent in the frame.
    virtual void closeWith(std::uint16_t code, CloseReason reason) = 0;
    // At once: the socket is closed, nothing more is written.
    virtual void drop(CloseReason reason) = 0;
    // The relay is stopping: what waits to be written is dropped, then close 1001.
    virtual void shutdown() = 0;
    // [Load] The relay is behind: what waits to be written is dropped, then close 1013 (try again later).
    virtual void shed() = 0;
    // The bytes of the messages queued for the peer and not yet written, the one in flight included.
    virtual std::size_t queuedBytes() const = 0;

    // [Rate] False when the peer sent one message too many.
    virtual bool takeMessageToken(TimePoint now) = 0;

    // [Time] Deadlines and pings, checked by the server's sweep.
    virtual void sweep(TimePoint now) = 0;

    // [Moving] Called while the host handles a message: no more is read, and once nothing of the session is
    // under way `idle` is called on this loop. A session closed meanwhile finishes instead (ended() on this
    // host), and `idle` is never called.
    virtual void pause(std::function<void(std::shared_ptr<Session>)> idle) = 0;
    // In `idle`: the socket goes to `io` and the host becomes `host`; false (the socket closed) when the
    // system refused. Then resume() on the new loop's thread reads on.
    virtual bool moveTo(boost::asio::io_context& io, std::shared_ptr<SessionHost> host) = 0;
    virtual void resume() = 0;

    // The write that takeFlush() put off: what is queued goes now, in one write.
    virtual void flushQueued() = 0;
};

// A session on a plain socket, and one that first makes the TLS handshake with `tls` (which must outlive it).
std::shared_ptr<Session> makeSession(boost::asio::ip::tcp::socket socket, ConnectionId id,
                                     boost::asio::ip::tcp::endpoint remote, std::shared_ptr<SessionHost> host,
                                     TimePoint now);
std::shared_ptr<Session> makeTlsSession(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& tls,
                                        ConnectionId id, boost::asio::ip::tcp::endpoint remote,
                                        std::shared_ptr<SessionHost> host, TimePoint now);

}  // namespace relay
