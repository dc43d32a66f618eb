#include "relay/Session.h"

#include <algorithm>
#include <boost/asio/buffer.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "net/wire/Messages.h"
#include "relay/MovableSocket.h"
#include "relay/OrderedWrites.h"

namespace relay {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

const char* closeReasonText(CloseReason reason) {
    switch (reason) {
        case CloseReason::left: return "left";
        case CloseReason::timedOut: return "timed out";
        case CloseReason::slowReader: return "slow reader";
        case CloseReason::tooManyMessages: return "too many messages";
        case CloseReason::messageTooBig: return "message too big";
        case CloseReason::shutdown: return "shutdown";
        case CloseReason::replaced: return "replaced";
        case CloseReason::refusedAtCapacity: return "refused at capacity";
        case CloseReason::protocolError: return "protocol error";
        case CloseReason::answeredHttp: return "answered http";
        case CloseReason::shedUnderLoad: return "shed under load";
        case CloseReason::roomTakenOn: return "room taken on elsewhere";
    }
    return "left";
}


namespace {

using PlainStream = OrderedWrites<MovableSocket>;
using TlsStream = OrderedWrites<beast::ssl_stream<MovableSocket>>;

// At most this many messages go in one gathered write: two buffers each, and Linux writes 64 at once in
// one call as Asio hands them over.
constexpr std::size_t maxGathered = 32;
// A WebSocket frame's header as the relay writes it: no mask, the length in 1, 3 or 9 bytes.
constexpr std::size_t maxFrameHeader = 10;

template <typename Stream>
class BasicSession final : public Session, public std::enable_shared_from_this<BasicSession<Stream>> {
public:
    template <typename... TlsContext>
    BasicSession(asio::ip::tcp::socket socket, ConnectionId id, asio::ip::tcp::endpoint remote,
                 std::shared_ptr<SessionHost> host, TimePoint now, TlsContext&... tls);

    void start() override;
    ConnectionId id() const override { return id_; }
    const asio::ip::tcp::endpoint& remote() const override { return remote_; }
    void markPastHello(int protocol) override {
        pastHello = true;
        protocol_ = protocol;
    }
    int protocol() const override { return protocol_; }
    bool send(SharedText text) override;
    bool sendBurst(SharedText text) override;
    void closeWith(std::uint16_t code, CloseReason reason) override;
    void drop(CloseReason reason) override;
    void shutdown() override;
    void shed() override;
    std::size_t queuedBytes() const override;
    bool takeMessageToken(TimePoint now) override;
    void sweep(TimePoint now) override;
    void pause(std::function<void(std::shared_ptr<Session>)> idle) override;
    bool moveTo(asio::io_context& io, std::shared_ptr<SessionHost> newHost) override;
    void resume() override;
    void flushQueued() override;

private:
    enum class Phase : std::uint8_t { http, webSocket, closing, finished };
    struct HttpExchange {
        http::request_parser<http::empty_body> parser;
    };
    // A response and the serializer that writes it a piece at a time, kept alive by the writes.
    template <typename Body>
    struct Outgoing {
        http::response<Body> message;
        std::optional<http::response_serializer<Body>> serializer;
    };
    static constexpr bool isTls = std::is_same_v<Stream, TlsStream>;

    void readRequest();
    void onRequest(beast::error_code error);
    void acceptWebSocket();
    void onWebSocketAccepted(beast::error_code error);
    void answer(HttpAnswer answer, CloseReason reason);
    template <typename Body>
    void writeAnswer(std::shared_ptr<Outgoing<Body>> outgoing, CloseReason reason);
    void readNext();
    void onRead(beast::error_code error);
    // What the handler under way queues goes out after it, in one write: so a message never reaches its
    // peer before the handler that sent it has done what it did besides (a room's end counted across the
    // relay's loops, for one), and a handler's messages for one peer cost one system call.
    void flushSoon();
    void writeNext();
    void onWritten(beast::error_code error);
    void ping();
    void startClose();
    void closeSocket();
    void finish(CloseReason reason);
    // While paused: the move goes on once nothing is under way, or the session finishes if it was closed.
    void settlePause();
    void answered(HttpAnswer answer);
    CloseReason reasonFor(beast::error_code error) const;

    websocket::stream<Stream> ws;
    beast::flat_buffer buffer;
    std::unique_ptr<HttpExchange> http;  // only while the request is read and answered
    std::vector<SharedText> queue;       // the front `inFlight` are being written while `writing`
    // The gathered write under way: each message's frame header, and the buffers of headers and texts.
    std::vector<unsigned char> headers;
    std::vector<asio::const_buffer> gathered;
    std::size_t inFlight = 0;
    std::shared_ptr<SessionHost> host;
    asio::ip::tcp::endpoint remote_;
    ConnectionId id_;
    TimePoint since;      // accepted, or (once closing) when the close began
    TimePoint lastHeard;  // the last message or control frame
    TimePoint lastWritten;  // the last message or ping written to the client
    TimePoint nextPing;     // no second ping before this, answered or not
    std::chrono::milliseconds pingOffset;  // how much sooner than the interval this connection is pinged
    TokenBucket bucket;
    std::function<void(std::shared_ptr<Session>)> onIdle;  // set while paused for a move
    std::optional<CloseReason> closeReason;  // set by whoever started the close
    std::uint32_t queuedSinceWritten = 0;  // messages queued since a write last completed
    std::uint16_t closeCode = 0;
    int protocol_ = 1;
    Phase phase = Phase::http;
    bool pastHello = false;
    bool answering = false;  // an HTTP answer is being written
    bool writing = false;
    bool pinging = false;
    bool flushPosted = false;  // a write starts once the handler that queued messages is done
    bool closeSent = false;
    bool socketClosed = false;
    bool paused = false;
};


template <typename Stream>
template <typename... TlsContext>
BasicSession<Stream>::BasicSession(asio::ip::tcp::socket socket, ConnectionId id, asio::ip::tcp::endpoint remote,
                                   std::shared_ptr<SessionHost> host, TimePoint now, TlsContext&... tls)
    : ws(MovableSocket(std::move(socket)), tls...),
      host(std::move(host)),
      remote_(remote),
      id_(id),
      since(now),
      lastHeard(now),
      lastWritten(now),
      nextPing(now),
      // Up to half an interval sooner, by the connection's number, so that connections that went quiet
      // together are not all pinged in the same sweep.
      pingOffset(this->host->settings().pingInterval * static_cast<int>(id % 64) / 128),
      bucket(this->host->settings().messageBurst, now) {
    // Messages queued for after the handler still go before a frame Beast writes meanwhile.
    ws.next_layer().beforeBeastWrites([this] {
        if (flushPosted && !writing && !queue.empty() && phase != Phase::finished) writeNext();
    });
}

}  // namespace

std::string Session::addressKey() const {
    const asio::ip::address address = remote().address();
    // A dual-stack socket reports v4 peers as mapped v6 addresses; unwrapping them gives one
    // client the same key whichever way it came in.
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
    return address.to_string();
}

namespace {

// [HTTP]

template <typename Stream>
void BasicSession<Stream>::start() {
    if constexpr (isTls) {
        ws.next_layer().next_layer().async_handshake(asio::ssl::stream_base::server,
                                        [self = this->shared_from_this()](beast::error_code error) {
                                            if (self->phase == Phase::finished) return;
                                            if (error || self->socketClosed) {
                                                self->finish(self->closeReason.value_or(CloseReason::protocolError));
                                                return;
                                            }
                                            self->readRequest();
                                        });
    } else {
        readRequest();
    }
}

template <typename Stream>
void BasicSession<Stream>::readRequest() {
    http = std::make_unique<HttpExchange>();
    http->parser.header_limit(maxHttpHeaderBytes);
    http->parser.body_limit(0);
    http::async_read(ws.next_layer(), buffer, http->parser,
                     [self = this->shared_from_this()](beast::error_code error, std::size_t) { self->onRequest(error); });
}

template <typename Stream>
void BasicSession<Stream>::onRequest(beast::error_code error) {
    if (phase == Phase::finished) return;
    if (socketClosed || error == http::error::end_of_stream || error == asio::error::operation_aborted) {
        finish(closeReason.value_or(CloseReason::left));
        return;
    }
    if (error) {
        // A request the relay will not read still gets a status, so the client learns why.
        HttpAnswer refusal;
        refusal.status = error == http::error::header_limit                                      ? 431
                         : error == http::error::body_limit || error == http::error::unexpected_body ? 413
                                                                                                      : 400;
        refusal.body = error.message() + "\n";
        answer(std::move(refusal), CloseReason::protocolError);
        return;
    }
    const auto& request = http->parser.get();
    const auto method = request.method_string();
    const auto target = request.target();
    const auto view = [](beast::string_view text) { return std::string_view(text.data(), text.size()); };
    HttpRequest asked;
    asked.method = view(method);
    asked.target = view(target);
    asked.route = routeOf(asked.method, asked.target, websocket::is_upgrade(request),
                          !host->settings().webRoot.empty());
    asked.acceptEncoding = view(request[http::field::accept_encoding]);
    asked.ifNoneMatch = view(request[http::field::if_none_match]);
    if (asked.route == HttpRoute::roomProtocol)
        acceptWebSocket();
    else {
        // Nothing is read while the answer is made: a socket closed meanwhile finishes when it comes.
        host->answerHttp(asked, [self = this->shared_from_this()](HttpAnswer answer) { self->answered(std::move(answer)); });
    }
}

template <typename Stream>
void BasicSession<Stream>::answered(HttpAnswer reply) {
    if (phase == Phase::finished) return;
    if (socketClosed) {
        finish(closeReason.value_or(CloseReason::left));
        return;
    }
    answer(std::move(reply), CloseReason::answeredHttp);
}

template <typename Body>
void dress(http::response<Body>& response, const HttpAnswer& answer) {
    response.version(11);
    response.result(answer.status);
    response.set(http::field::server, "pellandry-relay");
    if (!answer.contentType.empty()) response.set(http::field::content_type, answer.contentType);
    for (const auto& [name, value] : answer.headers) response.set(name, value);
    response.keep_alive(false);
}

template <typename Stream>
void BasicSession<Stream>::answer(HttpAnswer answer, CloseReason reason) {
    host->answeredHttp(answer.status);
    answering = true;
    lastWritten = Clock::now();
    if (answer.file && !answer.headOnly) {
        auto outgoing = std::make_shared<Outgoing<http::file_body>>();
        dress(outgoing->message, answer);
        beast::file file;
        file.native_handle(answer.file->descriptor.release());
        beast::error_code error;
        outgoing->message.body().reset(std::move(file), error);
        if (error) {  // no write will carry the session on: it ends here
            finish(CloseReason::left);
            return;
        }
        outgoing->message.prepare_payload();
        writeAnswer(std::move(outgoing), reason);
    } else if (answer.headOnly || answer.status == 304) {
        // The length of what GET would get; a 304 says none.
        auto outgoing = std::make_shared<Outgoing<http::empty_body>>();
        dress(outgoing->message, answer);
        if (answer.status != 304) outgoing->message.content_length(answer.file ? answer.file->size : answer.body.size());
        writeAnswer(std::move(outgoing), reason);
    } else {
        auto outgoing = std::make_shared<Outgoing<http::string_body>>();
        dress(outgoing->message, answer);
        outgoing->message.body() = std::move(answer.body);
        outgoing->message.prepare_payload();
        writeAnswer(std::move(outgoing), reason);
    }
}

template <typename Stream>
template <typename Body>
void BasicSession<Stream>::writeAnswer(std::shared_ptr<Outgoing<Body>> outgoing, CloseReason reason) {
    if (!outgoing->serializer) outgoing->serializer.emplace(outgoing->message);
    // A piece at a time, so that a long file keeps its connection while the peer takes it (see sweep).
    http::async_write_some(
        ws.next_layer(), *outgoing->serializer,
        [self = this->shared_from_this(), outgoing, reason](beast::error_code error, std::size_t) mutable {
            if (self->phase == Phase::finished) return;
            if (!error && !self->socketClosed && !outgoing->serializer->is_done()) {
                self->lastWritten = Clock::now();
                self->writeAnswer(std::move(outgoing), reason);
                return;
            }
            beast::error_code ignored;
            beast::get_lowest_layer(self->ws).shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
            self->finish(self->closeReason ? *self->closeReason : error ? CloseReason::left : reason);
        });
}

// [WebSocket]

template <typename Stream>
void BasicSession<Stream>::acceptWebSocket() {
    // The sweep keeps every deadline, so Beast keeps none of its own (no timer per connection).
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = websocket::stream_base::none();
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws.set_option(timeouts);
    ws.read_message_max(net::wire::maxMessageBytes);
    ws.auto_fragment(false);
    ws.text(true);
    ws.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& response) { response.set(http::field::server, "pellandry-relay"); }));
    // The callback is stored in ws, a member of this object, so the raw pointer cannot outlive its
    // target; a shared pointer here would keep the session alive through itself.
    ws.control_callback([this](websocket::frame_type, beast::string_view) { lastHeard = Clock::now(); });
    ws.async_accept(http->parser.get(),
                    [self = this->shared_from_this()](beast::error_code error) { self->onWebSocketAccepted(error); });
}

template <typename Stream>
void BasicSession<Stream>::onWebSocketAccepted(beast::error_code error) {
    if (phase == Phase::finished) return;
    if (error || socketClosed) {
        finish(closeReason ? *closeReason : CloseReason::protocolError);
        return;
    }
    http.reset();
    // What the HTTP read left behind is not kept for the life of the connection.
    buffer.consume(buffer.size());
    buffer.shrink_to_fit();
    phase = Phase::webSocket;
    lastHeard = Clock::now();
    readNext();
}

template <typename Stream>
void BasicSession<Stream>::readNext() {
    ws.async_read(buffer, [self = this->shared_from_this()](beast::error_code error, std::size_t) { self->onRead(error); });
}

template <typename Stream>
void BasicSession<Stream>::onRead(beast::error_code error) {
    if (phase == Phase::finished) return;
    if (error) {
        finish(reasonFor(error));
        return;
    }
    lastHeard = Clock::now();
    if (phase == Phase::webSocket) {
        const auto data = buffer.cdata();
        host->received(*this, ws.got_text(), std::string_view(static_cast<const char*>(data.data()), data.size()));
    }
    buffer.consume(buffer.size());
    if (phase == Phase::finished) return;
    if (paused)
        settlePause();
    else
        readNext();
}

// Our own close shows up here as a read error too, so the recorded reason is asked first. A normal
// close by the peer matches neither test and becomes left.
template <typename Stream>
CloseReason BasicSession<Stream>::reasonFor(beast::error_code error) const {
    if (closeReason) return *closeReason;
    if (error == websocket::error::message_too_big) return CloseReason::messageTooBig;
    if (error == websocket::condition::protocol_violation) return CloseReason::protocolError;
    return CloseReason::left;
}

template <typename Stream>
bool BasicSession<Stream>::takeMessageToken(TimePoint now) {
    const Settings& settings = host->settings();
    return bucket.take(settings.messageRate, settings.messageBurst, now);
}

// [Sending]

template <typename Stream>
bool BasicSession<Stream>::send(SharedText text) {
    if (phase != Phase::webSocket) return false;
    // Slow means the peer stopped taking data: the queue grows while no write completes. A reader that
    // keeps taking data may still fall behind for a moment, because the loop can hand it messages from
    // several senders in the time one write takes; only a backlog far past the limit drops it then.
    const std::size_t limit = host->settings().writeQueue;
    const std::size_t waiting = queue.size() - inFlight;
    if (queuedSinceWritten >= limit || waiting >= limit * backlogFactor) {
        drop(CloseReason::slowReader);
        return false;
    }
    queue.push_back(std::move(text));
    ++queuedSinceWritten;
    flushSoon();
    return true;
}

template <typename Stream>
bool BasicSession<Stream>::sendBurst(SharedText text) {
    if (phase != Phase::webSocket) return false;
    queue.push_back(std::move(text));
    flushSoon();
    return true;
}

// One text frame, final, unmasked: byte for byte what Beast would write for the message.
std::size_t writeFrameHeader(unsigned char* header, std::size_t payload) {
    header[0] = 0x81;
    if (payload < 126) {
        header[1] = static_cast<unsigned char>(payload);
        return 2;
    }
    if (payload <= 0xffff) {
        header[1] = 126;
        header[2] = static_cast<unsigned char>(payload >> 8);
        header[3] = static_cast<unsigned char>(payload);
        return 4;
    }
    header[1] = 127;
    for (int byte = 0; byte < 8; ++byte)
        header[2 + byte] = static_cast<unsigned char>(static_cast<std::uint64_t>(payload) >> (8 * (7 - byte)));
    return 10;
}

template <typename Stream>
void BasicSession<Stream>::flushSoon() {
    if (writing || flushPosted) return;
    flushPosted = true;
    if (host->takeFlush(this->shared_from_this())) return;
    asio::post(ws.get_executor(), [self = this->shared_from_this()] { self->flushQueued(); });
}

template <typename Stream>
void BasicSession<Stream>::flushQueued() {
    if (!flushPosted) return;
    flushPosted = false;
    if (phase == Phase::finished || writing) return;
    writeNext();
    if (paused) settlePause();
}

template <typename Stream>
void BasicSession<Stream>::writeNext() {
    if (queue.empty()) {
        if (phase == Phase::closing && !closeSent && !socketClosed) startClose();
        return;
    }
    // Every message waiting goes in one write, each framed here: a burst costs one system call.
    writing = true;
    inFlight = std::min(queue.size(), maxGathered);
    headers.resize(inFlight * maxFrameHeader);
    gathered.clear();
    for (std::size_t index = 0; index < inFlight; ++index) {
        unsigned char* header = headers.data() + index * maxFrameHeader;
        const std::string_view text = queue[index].view();
        gathered.emplace_back(header, writeFrameHeader(header, text.size()));
        gathered.emplace_back(text.data(), text.size());
    }
    ws.next_layer().writeAll(gathered, [self = this->shared_from_this()](beast::error_code error) { self->onWritten(error); });
}

template <typename Stream>
void BasicSession<Stream>::onWritten(beast::error_code error) {
    writing = false;
    if (phase == Phase::finished) return;
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(inFlight));
    inFlight = 0;
    if (error) {
        drop(CloseReason::left);
        return;
    }
    queuedSinceWritten = 0;
    lastWritten = Clock::now();
    writeNext();
    if (paused) settlePause();
}

template <typename Stream>
void BasicSession<Stream>::ping() {
    pinging = true;
    ws.async_ping({}, [self = this->shared_from_this()](beast::error_code error) {
        self->pinging = false;
        self->lastWritten = Clock::now();
        if (error && self->phase != Phase::finished) self->drop(CloseReason::left);
        if (self->paused) self->settlePause();
    });
}

// [Closing]

template <typename Stream>
void BasicSession<Stream>::closeWith(std::uint16_t code, CloseReason reason) {
    if (phase == Phase::closing || phase == Phase::finished) return;
    // A paused session reads no close frame back: it closes at once, and finishes when its writes are done.
    if (phase == Phase::http || paused) {
        drop(reason);
        return;
    }
    phase = Phase::closing;
    closeReason = reason;
    closeCode = code;
    since = Clock::now();
    if (!writing && !flushPosted) startClose();
}

template <typename Stream>
void BasicSession<Stream>::startClose() {
    closeSent = true;
    ws.async_close(websocket::close_reason(static_cast<websocket::close_code>(closeCode), closeReasonText(*closeReason)),
                   [self = this->shared_from_this()](beast::error_code error) {
                       // On success there is nothing to do, as the pending read ends the session.
                       // On failure the socket is closed to make that read complete.
                       if (error && self->phase != Phase::finished) self->closeSocket();
                   });
}

template <typename Stream>
void BasicSession<Stream>::shutdown() {
    if (phase == Phase::http) {
        drop(CloseReason::shutdown);
        return;
    }
    // The messages being written stay: their buffers belong to the write in flight.
    queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(inFlight), queue.end());
    closeWith(websocket::close_code::going_away, CloseReason::shutdown);
}

template <typename Stream>
void BasicSession<Stream>::shed() {
    if (phase != Phase::webSocket) return;
    // What is being written stays until its write completes: the write's buffers point into it.
    queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(inFlight), queue.end());
    closeWith(websocket::close_code::try_again_later, CloseReason::shedUnderLoad);
}

template <typename Stream>
std::size_t BasicSession<Stream>::queuedBytes() const {
    std::size_t bytes = 0;
    for (const SharedText& text : queue) bytes += text.size();
    return bytes;
}

template <typename Stream>
void BasicSession<Stream>::drop(CloseReason reason) {
    if (phase == Phase::finished) return;
    if (!closeReason) closeReason = reason;
    if (phase != Phase::http) phase = Phase::closing;
    closeSocket();
    // A paused session has no read under way to finish it: it finishes here, or once its writes are done.
    if (paused) settlePause();
}

template <typename Stream>
void BasicSession<Stream>::closeSocket() {
    if (socketClosed) return;
    socketClosed = true;
    beast::error_code ignored;
    beast::get_lowest_layer(ws).close(ignored);
}

// The phase is set first so that handlers still to come return at once, and the host is told last.
// The calling handler holds a shared pointer, so the session outlives this call even if the host
// lets go of it in ended().
template <typename Stream>
void BasicSession<Stream>::finish(CloseReason reason) {
    phase = Phase::finished;
    closeSocket();
    host->ended(*this, reason);
}

// [Time]

template <typename Stream>
void BasicSession<Stream>::sweep(TimePoint now) {
    const Settings& settings = host->settings();
    switch (phase) {
        case Phase::http:
            // The request must come within the handshake deadline; an answer, a file perhaps larger than
            // a slow phone takes in that time, may take as long as its peer keeps taking it.
            if (answering ? now - lastWritten >= settings.idleTimeout : now - since >= settings.handshakeTimeout)
                drop(CloseReason::timedOut);
            return;
        case Phase::webSocket:
            if (!pastHello && now - since >= settings.handshakeTimeout) {
                drop(CloseReason::timedOut);
            } else if (now - lastHeard >= settings.idleTimeout) {
                drop(CloseReason::timedOut);
            } else {
                // Only a connection quiet in either direction needs a ping: one that both spoke and was
                // written to lately is plainly alive, and its client has heard from us.
                const TimePoint quietSince = std::min(lastHeard, lastWritten);
                if (!pinging && !paused && now >= nextPing && now - quietSince >= settings.pingInterval - pingOffset) {
                    nextPing = now + settings.pingInterval;
                    ping();
                }
            }
            return;
        case Phase::closing:
            if (now - since >= closeTimeout) closeSocket();
            return;
        case Phase::finished: return;
    }
}

// [Moving]

template <typename Stream>
void BasicSession<Stream>::pause(std::function<void(std::shared_ptr<Session>)> idle) {
    paused = true;
    onIdle = std::move(idle);
}

template <typename Stream>
void BasicSession<Stream>::settlePause() {
    if (!paused || writing || pinging || flushPosted || !ws.next_layer().idle()) return;
    paused = false;
    auto idle = std::move(onIdle);
    onIdle = nullptr;
    if (phase != Phase::webSocket || socketClosed) {
        finish(closeReason.value_or(CloseReason::left));
        return;
    }
    idle(this->shared_from_this());
}

template <typename Stream>
bool BasicSession<Stream>::moveTo(asio::io_context& io, std::shared_ptr<SessionHost> newHost) {
    beast::error_code error;
    beast::get_lowest_layer(ws).moveTo(io, error);
    host = std::move(newHost);
    if (error) socketClosed = true;
    return !error;
}

template <typename Stream>
void BasicSession<Stream>::resume() {
    lastHeard = Clock::now();
    readNext();
}

}  // namespace

// The caller still has to call start(), which cannot run from the constructor: shared_from_this()
// works only once make_shared has finished.
std::shared_ptr<Session> makeSession(asio::ip::tcp::socket socket, ConnectionId id, asio::ip::tcp::endpoint remote,
                                     std::shared_ptr<SessionHost> host, TimePoint now) {
    return std::make_shared<BasicSession<PlainStream>>(std::move(socket), id, remote, std::move(host), now);
}

std::shared_ptr<Session> makeTlsSession(asio::ip::tcp::socket socket, asio::ssl::context& tls, ConnectionId id,
                                        asio::ip::tcp::endpoint remote, std::shared_ptr<SessionHost> host,
                                        TimePoint now) {
    return std::make_shared<BasicSession<TlsStream>>(std::move(socket), id, remote, std::move(host), now, tls);
}

}  // namespace relay
