#include "net/WebSocketConnection.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>

#include "net/Multiplayer.h"
#include "net/wire/Codec.h"
#include "net/wire/Overloaded.h"

namespace net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using wire::Overloaded;

namespace {

// The relay pings every 15 s; this much silence means it is gone.
constexpr auto serverSilenceLimit = std::chrono::seconds(25);
constexpr auto connectTimeLimit = std::chrono::seconds(10);


}  // namespace

// One attempt at a connection: the socket and what waits to be written. A new attempt makes a new Link, and
// the handlers of an old one see that they are stale and do nothing.
struct WebSocketConnection::Link {
    explicit Link(asio::io_context& io) : resolver(io), ws(io) {}
    tcp::resolver resolver;
    websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer buffer;
    std::deque<std::string> outbox;
    bool open = false;
    bool writing = false;
    bool closedByRelay = false;
};

struct WebSocketConnection::State {
    // Declared first so that it goes last: the links' sockets belong to it.
    asio::io_context io{1};
    std::shared_ptr<Link> link;
    std::string token;
    enum class Request { none, create, join } pending = Request::none;
    bool welcomed = false;
    Clock::time_point lastHeard{};
};

WebSocketConnection::WebSocketConnection(Multiplayer& roomService, wire::ServerAddress address)
    : service(roomService), server(std::move(address)), state(std::make_unique<State>()) {}

WebSocketConnection::~WebSocketConnection() {
    if (state->link) {
        beast::error_code ignored;
        beast::get_lowest_layer(state->link->ws).socket().close(ignored);
        state->link.reset();
    }
    // Let the cancelled handlers finish, so none outlives what it points at.
    state->io.restart();
    state->io.poll();
}

const std::string& WebSocketConnection::token() const { return state->token; }

void WebSocketConnection::connect(const std::string&, const std::string&) {
    if (state->link) return;
    retriedUnreachable = false;
    start();
}

void WebSocketConnection::failToConnect() {
    if (!retriedUnreachable && whenUnreachable) {
        retriedUnreachable = true;
        if (whenUnreachable()) {
            start();
            return;
        }
    }
    fail(DisconnectCause::exceptionOnConnect);
}

std::string WebSocketConnection::hello() const {
    // Read when the socket is ready rather than when connecting began: the lobby names the game version
    // just after it asks to connect. A device that named none speaks the first.
    const std::string version = service.gameVersion().empty() ? "1" : service.gameVersion();
    return wire::encode(wire::Hello{version, service.nickname(), wire::protocolVersion});
}

void WebSocketConnection::start() {
    auto link = std::make_shared<Link>(state->io);
    state->link = link;
    state->welcomed = false;
    state->pending = State::Request::none;
    link->resolver.async_resolve(
        server.host, std::to_string(server.port), [this, link](beast::error_code error, tcp::resolver::results_type results) {
            if (link != state->link) return;
            if (error) return failToConnect();
            beast::get_lowest_layer(link->ws).expires_after(connectTimeLimit);
            beast::get_lowest_layer(link->ws).async_connect(
                results, [this, link](beast::error_code error, const tcp::endpoint&) {
                    if (link != state->link) return;
                    if (error) return failToConnect();
                    beast::get_lowest_layer(link->ws).expires_never();
                    websocket::stream_base::timeout timeouts =
                        websocket::stream_base::timeout::suggested(beast::role_type::client);
                    timeouts.handshake_timeout = connectTimeLimit;
                    link->ws.set_option(timeouts);
                    link->ws.read_message_max(wire::maxMessageBytes);
                    link->ws.control_callback([this, raw = link.get()](websocket::frame_type kind, beast::string_view) {
                        state->lastHeard = Clock::now();
                        if (kind == websocket::frame_type::close) raw->closedByRelay = true;
                    });
                    link->ws.async_handshake(server.hostHeader(), "/",
                                             [this, link](beast::error_code error) {
                                                 if (link != state->link) return;
                                                 if (error)
                                                     return fail(DisconnectCause::exceptionOnConnect);
                                                 link->open = true;
                                                 state->lastHeard = Clock::now();
                                                 send(hello());
                                                 read(link);
                                             });
                });
        });
}

void WebSocketConnection::read(const std::shared_ptr<Link>& link) {
    link->ws.async_read(link->buffer, [this, link](beast::error_code error, std::size_t) {
        if (link != state->link) return;
        if (error) {
            if (!state->welcomed) return fail(DisconnectCause::exceptionOnConnect);
            // The relay's close frame, or its end of the stream, is the relay ending the connection; the
            // close may be seen only as a failed reply when the relay does not wait for one.
            const bool closedByRelay = link->closedByRelay || error == websocket::error::closed ||
                                       error == asio::error::eof;
            return fail(closedByRelay ? DisconnectCause::disconnectByServer : DisconnectCause::exception);
        }
        const std::string text = beast::buffers_to_string(link->buffer.data());
        link->buffer.consume(link->buffer.size());
        state->lastHeard = Clock::now();
        handle(text);
        if (link == state->link) read(link);
    });
}

void WebSocketConnection::send(std::string text) {
    const std::shared_ptr<Link> link = state->link;
    if (!link) return;
    link->outbox.push_back(std::move(text));
    if (link->open) write(link);
}

void WebSocketConnection::write(const std::shared_ptr<Link>& link) {
    if (link->writing || link->outbox.empty()) return;
    link->writing = true;
    link->ws.text(true);
    link->ws.async_write(asio::buffer(link->outbox.front()), [this, link](beast::error_code error, std::size_t) {
        link->writing = false;
        if (link != state->link) return;
        if (error) return fail(DisconnectCause::exception);
        link->outbox.pop_front();
        write(link);
    });
}

void WebSocketConnection::handle(const std::string& text) {
    auto decoded = wire::decodeServerMessage(text);
    if (std::holds_alternative<wire::DecodeFailure>(decoded)) return fail(DisconnectCause::exception);
    std::visit(Overloaded{
                   [&](wire::Welcome& welcome) {
                       state->token = std::move(welcome.token);
                       state->welcomed = true;
                       service.receiveConnectedToMaster();
                   },
                   [&](wire::Joined& joined) {
                       std::vector<Member> members;
                       for (const wire::RoomMember& m : joined.members)
                           members.push_back(Member{m.actor, m.nickname, m.actor == joined.actor, m.actor == joined.host, !m.active});
                       const bool created = state->pending == State::Request::create;
                       state->pending = State::Request::none;
                       if (created) service.receiveRoomCreated(std::move(joined.room), std::move(members));
                       else service.receiveRoomJoined(std::move(joined.room), std::move(members));
                       if (!joined.screen.empty()) service.receiveScreenLoad(std::move(joined.screen));
                   },
                   [&](wire::Entered& entered) {
                       service.receiveMemberEntered(Member{entered.actor, std::move(entered.nickname), false, false, false});
                   },
                   [&](const wire::MemberLeft& left) { service.receiveMemberLeft(left.actor, left.inactive); },
                   [&](const wire::HostChanged& changed) { service.receiveHostChanged(changed.host); },
                   [&](wire::NicknameChanged& changed) {
                       service.receiveNicknameChanged(changed.actor, std::move(changed.nickname));
                   },
                   [&](wire::EventArrived& event) {
                       service.receiveEvent(static_cast<std::uint8_t>(event.code), std::move(event.data), event.from);
                   },
                   [&](wire::ScreenChanged& screen) { service.receiveScreenLoad(std::move(screen.name)); },
                   [&](const wire::Left&) {
                       // Out of the room the connection is still there, as after the first welcome.
                       service.receiveLeftRoom();
                       if (state->welcomed) service.receiveConnectedToMaster();
                   },
                   [&](const wire::Error& error) {
                       const auto code = static_cast<short>(error.code);
                       if (error.request == "hello") {
                           const bool full = error.code == wire::errorAtCapacity;
                           return fail(full ? DisconnectCause::maxConcurrentUsers : DisconnectCause::exception);
                       }
                       if (error.request == "create") {
                           state->pending = State::Request::none;
                           service.receiveCreateRoomFailed(code, error.message);
                       } else if (error.request == "join" || error.request == "rejoin") {
                           state->pending = State::Request::none;
                           service.receiveJoinRoomFailed(code, error.message);
                       } else if (error.request == "leave") {
                           // The relay has this device in no room: it is out already.
                           service.receiveLeftRoom();
                       }
                   },
               },
               std::get<wire::ServerMessage>(decoded));
}

void WebSocketConnection::fail(DisconnectCause cause) {
    if (const std::shared_ptr<Link> link = std::exchange(state->link, nullptr)) {
        beast::error_code ignored;
        beast::get_lowest_layer(link->ws).socket().close(ignored);
    }
    state->welcomed = false;
    state->pending = State::Request::none;
    service.receiveDisconnected(cause);
}

void WebSocketConnection::disconnect() {
    const std::shared_ptr<Link> link = std::exchange(state->link, nullptr);
    if (!link) return;  // nothing to end, nothing to report
    state->welcomed = false;
    state->pending = State::Request::none;
    if (link->open) {
        // A polite close; the link lives on in the handler until the relay answers or the socket fails.
        link->ws.async_close(websocket::close_code::normal, [link](beast::error_code) {});
    }
    service.receiveDisconnected(DisconnectCause::disconnectByClient);
}

void WebSocketConnection::setNickname(const std::string& nickname) {
    if (state->welcomed) send(wire::encode(wire::SetNickname{nickname}));
}

void WebSocketConnection::createRoom(const std::string& name, const RoomSettings& settings) {
    state->pending = State::Request::create;
    const int maxPlayers = settings.maxPlayers == 0 ? wire::maxMaxPlayers : settings.maxPlayers;
    send(wire::encode(wire::CreateRoom{name, maxPlayers, settings.playerTtlMs, settings.emptyRoomTtlMs}));
}

void WebSocketConnection::joinRoom(const std::string& name) {
    state->pending = State::Request::join;
    send(wire::encode(wire::JoinRoom{name}));
}

void WebSocketConnection::leaveRoom(bool becomeInactive) { send(wire::encode(wire::LeaveRoom{becomeInactive})); }

void WebSocketConnection::sendEvent(std::uint8_t code, const EventPayload& content, Receivers receivers) {
    send(wire::encode(wire::SendEvent{code, receivers, content}));
}

void WebSocketConnection::sendScreenLoad(const std::string& screenName) {
    send(wire::encode(wire::LoadScreen{screenName}));
}

void WebSocketConnection::poll() {
    state->io.restart();
    state->io.poll();
    if (state->welcomed && Clock::now() - state->lastHeard > serverSilenceLimit)
        fail(DisconnectCause::serverTimeout);
}

}  // namespace net
