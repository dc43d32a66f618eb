#include "net/WebSocketConnection.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <algorithm>
#include <chrono>
#include <deque>
#include <optional>
#include <variant>

#include "net/Multiplayer.h"
#include "net/wire/Codec.h"
#include "net/wire/Overloaded.h"

namespace net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = asio::ssl;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using wire::Overloaded;

namespace {

// The relay pings every 15 s; this much silence means it is gone.
constexpr auto serverSilenceLimit = std::chrono::seconds(25);
constexpr auto connectTimeLimit = std::chrono::seconds(10);
// A relay that keeps redirecting is not followed round in circles.
constexpr int maxRedirects = 4;
// Far more than one player sends between two events of the other's, and a bound all the same.
constexpr std::size_t maxUnconfirmedEvents = 256;

bool isEventMessage(const std::string& text) { return text.starts_with(R"({"op":"event")"); }

using PlainSocket = websocket::stream<beast::tcp_stream>;
using TlsSocket = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

bool isAddressLiteral(const std::string& host) {
    beast::error_code error;
    asio::ip::make_address(host, error);
    return !error;
}

// [Why an attempt failed] in a few words for the player, after the lobby's own line.

std::string lookupFailure(const std::string& host, const beast::error_code& error) {
    if (error == asio::error::host_not_found || error == asio::error::host_not_found_try_again)
        return "the name " + host + " is not known";
    return "looking up " + host + " failed: " + error.message();
}

std::string connectFailure(const std::string& where, const beast::error_code& error) {
    if (error == asio::error::connection_refused) return "nothing answers at " + where;
    if (error == beast::error::timeout) return where + " did not answer in time";
    if (error == asio::error::network_unreachable || error == asio::error::host_unreachable)
        return where + " cannot be reached";
    return "connecting to " + where + " failed: " + error.message();
}

std::string certificateFailure(long verifyResult) {
    switch (verifyResult) {
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_CERT_UNTRUSTED: return "the server's certificate is not trusted";
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH: return "the server's certificate names another host";
        case X509_V_ERR_CERT_HAS_EXPIRED: return "the server's certificate has expired";
        case X509_V_ERR_CERT_NOT_YET_VALID: return "the server's certificate is not valid yet";
        default: return std::string("the server's certificate was refused: ") + X509_verify_cert_error_string(verifyResult);
    }
}

std::string handshakeFailure(SSL* session, const beast::error_code& error) {
    if (const long verified = SSL_get_verify_result(session); verified != X509_V_OK) return certificateFailure(verified);
    // A server in the clear answers the TLS greeting with HTTP, which TLS reads as a record of no version it knows.
    if (error.category() == asio::error::get_ssl_category() && ERR_GET_REASON(error.value()) == SSL_R_WRONG_VERSION_NUMBER)
        return "the server does not use TLS: try ws://";
    return "the TLS handshake failed: " + error.message();
}

std::string upgradeFailure(bool secure, const beast::error_code& error) {
    // A TLS server reads the upgrade request as a broken greeting and hangs up, or answers with an alert.
    if (!secure) return "the server did not answer; with TLS, use wss://";
    return "the server did not answer as a room server: " + error.message();
}

// Why the connection stopped trying to take its place back, when that is not the drop itself.
std::string givingUpReason(DisconnectCause cause) {
    if (cause == DisconnectCause::serverRestarted) return "the room server restarted without the room";
    if (cause == DisconnectCause::serverGone) return "the room server has closed";
    return {};
}

}  // namespace

// One attempt at a connection: the socket and what waits to be written. A new attempt makes a new Link, and
// the handlers of an old one see that they are stale and do nothing.
struct WebSocketConnection::Link {
    Link(asio::io_context& io) : resolver(io), ws(std::in_place_type<PlainSocket>, io) {}
    Link(asio::io_context& io, ssl::context& tls) : resolver(io), ws(std::in_place_type<TlsSocket>, io, tls) {}

    template <class F>
    decltype(auto) withSocket(F&& f) {
        return std::visit(std::forward<F>(f), ws);
    }
    beast::tcp_stream& tcp() {
        return withSocket([](auto& socket) -> beast::tcp_stream& { return beast::get_lowest_layer(socket); });
    }

    tcp::resolver resolver;
    std::variant<PlainSocket, TlsSocket> ws;
    beast::flat_buffer buffer;
    std::deque<std::string> outbox;
    bool open = false;
    bool writing = false;
    bool closedByRelay = false;
    bool goingAway = false;  // the relay's close said 1001: it is stopping, not dropping this connection
    bool loopback = false;   // the relay's address is this machine's: no network lies in between
};

struct WebSocketConnection::State {
    // Declared first so that it goes last: the links' sockets and the timer belong to it.
    asio::io_context io{1};
    std::optional<ssl::context> tls;
    std::shared_ptr<Link> link;
    std::string token;
    // resume: a place kept from an earlier run of this device, asked back at welcome
    enum class Request { none, create, join, rejoin, resume } pending = Request::none;
    std::string pendingText;  // the create or join sent, to send again where a redirect points
    int redirects = 0;
    bool welcomed = false;
    int protocol = 1;  // what the relay speaks on this connection, from welcome
    Clock::time_point lastHeard{};

    // [The room this connection is in]
    std::string room;           // empty when in none
    std::int64_t lastSeq = 0;   // the number of the last event received in it
    bool leaving = false;
    std::chrono::milliseconds playerTtl{assumedPlayerTtlMs};

    // [Reconnecting]
    ReconnectSchedule schedule;
    bool reconnecting = false;
    std::string placeToken;  // the token the place answers to
    Clock::time_point droppedAt{};
    DisconnectCause dropCause = DisconnectCause::exception;
    std::string dropReason;  // what the drop was, in words, for the end if the place is not taken back
    int attempts = 0;
    asio::steady_timer wait{io};
    std::deque<std::string> waiting;  // sent by the game while the place was being taken back
    // What the drop and the attempts since showed of the room server: that it ended (it closed going
    // away, or nothing listens where it was on this machine), so the room went with it unless it is back
    // with the room at once. Rooms do not outlive their relay.
    bool relayEnded = false;
    bool someoneLeftForGood = false;  // a member of this room left it for good
    int replayLeft = 0;               // messages of a rejoin's replay still to come
    std::int64_t replayUpTo = 0;      // the room's last event number when the place was taken back

    // [This device's events not yet known to have reached the relay] in the order sent. One to all is known
    // by its echo; one to the others or the host by the number it leaves out of those this device gets. A
    // later one known means the earlier ones reached the relay too (one connection keeps its order). What
    // is still unknown once a rejoin's replay is over never reached the relay, and is sent again.
    struct SentEvent {
        std::string text;
        bool echoed = false;  // to all: it comes back
    };
    std::deque<SentEvent> unconfirmed;
    int actor = 0;  // this connection's number in its room

    // [A place kept from an earlier run]
    std::optional<KeptPlace> askedBack;
    bool replayWhole = true;
};

WebSocketConnection::WebSocketConnection(Multiplayer& roomService, wire::ServerAddress server, TlsSettings tls)
    : service(roomService), url(std::move(server)), tlsSettings(std::move(tls)), state(std::make_unique<State>()) {}

WebSocketConnection::~WebSocketConnection() {
    state->wait.cancel();
    if (state->link) {
        beast::error_code ignored;
        state->link->tcp().socket().close(ignored);
        state->link.reset();
    }
    // Let the cancelled handlers finish, so none outlives what it points at.
    state->io.restart();
    state->io.poll();
}

const std::string& WebSocketConnection::token() const { return state->token; }

int WebSocketConnection::reconnectAttempts() const { return state->attempts; }

void WebSocketConnection::takePlaceBack(KeptPlace place) {
    state->pending = State::Request::resume;
    state->redirects = 0;
    // As after a join: the relay does not say the room's time-to-live.
    state->playerTtl = std::chrono::milliseconds(assumedPlayerTtlMs);
    state->lastSeq = place.lastSeq;
    state->askedBack = std::move(place);
}

std::optional<KeptPlace> WebSocketConnection::keptPlace() const {
    if (state->room.empty() || state->placeToken.empty()) return std::nullopt;
    return KeptPlace{state->room, state->placeToken, state->lastSeq};
}

bool WebSocketConnection::replaying() const { return state->pending == State::Request::resume || state->replayLeft > 0; }

bool WebSocketConnection::replayWhole() const { return state->replayWhole; }

void WebSocketConnection::setReconnectWaits(ReconnectSchedule::Duration first, ReconnectSchedule::Duration longest) {
    state->schedule.firstWait = first;
    state->schedule.longestWait = longest;
}

void WebSocketConnection::connect(const std::string&, const std::string&) {
    if (state->link || state->reconnecting) return;
    retriedUnreachable = false;
    start();
}

void WebSocketConnection::failAttempt(std::string why) {
    if (state->reconnecting) return lose(state->dropCause);
    fail(DisconnectCause::exceptionOnConnect, std::move(why));
}

void WebSocketConnection::failToConnect(std::string why) {
    if (state->reconnecting) return lose(state->dropCause);
    if (!retriedUnreachable && whenUnreachable) {
        retriedUnreachable = true;
        if (whenUnreachable()) {
            start();
            return;
        }
    }
    fail(DisconnectCause::exceptionOnConnect, std::move(why));
}

std::string WebSocketConnection::hello() const {
    // Read when the socket is ready rather than when connecting began: the lobby names the game version
    // just after it asks to connect. A device that named none speaks the first.
    const std::string version = service.gameVersion().empty() ? "1" : service.gameVersion();
    return wire::encode(wire::Hello{version, service.nickname(), wire::protocolVersion});
}

void WebSocketConnection::start() {
    std::shared_ptr<Link> link;
    if (url.secure) {
        if (!state->tls) {
            try {
                ssl::context context(ssl::context::tls_client);
                context.set_default_verify_paths();
                if (!tlsSettings.trustedAuthorityFile.empty()) context.load_verify_file(tlsSettings.trustedAuthorityFile);
                context.set_verify_mode(ssl::verify_peer);
                state->tls.emplace(std::move(context));
            } catch (const boost::system::system_error& error) {
                service.note("warning: Cannot use the trusted certificate authorities: " + std::string(error.what()));
                return fail(DisconnectCause::exceptionOnConnect,
                            "the certificate authorities in " + tlsSettings.trustedAuthorityFile + " cannot be used");
            }
        }
        link = std::make_shared<Link>(state->io, *state->tls);
    } else {
        link = std::make_shared<Link>(state->io);
    }
    state->link = link;
    state->welcomed = false;
    link->resolver.async_resolve(
        url.host, std::to_string(url.port),
        [this, link](beast::error_code error, tcp::resolver::results_type results) {
            if (link != state->link) return;
            if (error) return failToConnect(lookupFailure(url.host, error));
            link->loopback = std::all_of(results.begin(), results.end(), [](const auto& entry) {
                return entry.endpoint().address().is_loopback();
            });
            link->tcp().expires_after(connectTimeLimit);
            link->tcp().async_connect(results, [this, link](beast::error_code error, const tcp::endpoint&) {
                if (link != state->link) return;
                if (error) {
                    if (error == asio::error::connection_refused && link->loopback) noteNothingListens();
                    return failToConnect(connectFailure(url.host + ":" + std::to_string(url.port), error));
                }
                auto* secured = std::get_if<TlsSocket>(&link->ws);
                if (secured == nullptr) {
                    link->tcp().expires_never();
                    return openWebSocket(link);
                }
                auto& layer = secured->next_layer();
                const std::string& host = url.host;
                // The name the certificate must carry, and the one the relay picks its certificate by. OpenSSL
                // checks it itself, so that a refusal names the host name rather than failing unexplained.
                SSL* session = layer.native_handle();
                if (isAddressLiteral(host)) {
                    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(session), host.c_str());
                } else {
                    SSL_set_tlsext_host_name(session, host.c_str());
                    SSL_set1_host(session, host.c_str());
                }
                layer.async_handshake(ssl::stream_base::client, [this, link, session](beast::error_code error) {
                    if (link != state->link) return;
                    if (error) {
                        service.note("warning: TLS handshake with " + url.url() + " failed: " + error.message());
                        return failAttempt(handshakeFailure(session, error));
                    }
                    link->tcp().expires_never();
                    openWebSocket(link);
                });
            });
        });
}

void WebSocketConnection::openWebSocket(const std::shared_ptr<Link>& link) {
    link->withSocket([&](auto& ws) {
        websocket::stream_base::timeout timeouts = websocket::stream_base::timeout::suggested(beast::role_type::client);
        timeouts.handshake_timeout = connectTimeLimit;
        ws.set_option(timeouts);
        ws.read_message_max(wire::maxMessageBytes);
        ws.control_callback([this, raw = link.get()](websocket::frame_type kind, beast::string_view) {
            state->lastHeard = Clock::now();
            if (kind != websocket::frame_type::close) return;
            raw->closedByRelay = true;
            raw->goingAway = raw->withSocket([](auto& socket) { return socket.reason().code; }) ==
                             websocket::close_code::going_away;
        });
        ws.async_handshake(url.hostHeader(), "/", [this, link](beast::error_code error) {
            if (link != state->link) return;
            if (error) return failAttempt(upgradeFailure(url.secure, error));
            link->open = true;
            state->lastHeard = Clock::now();
            // Hello goes first, before anything queued while the socket was being made.
            link->outbox.push_front(hello());
            write(link);
            read(link);
        });
    });
}

void WebSocketConnection::read(const std::shared_ptr<Link>& link) {
    link->withSocket([&](auto& ws) {
        ws.async_read(link->buffer, [this, link](beast::error_code error, std::size_t) {
            if (link != state->link) return;
            if (error) {
                if (link->goingAway) state->relayEnded = true;
                if (!state->welcomed) return failAttempt(upgradeFailure(url.secure, error));
                // The relay's close frame, or its end of the stream, is the relay ending the connection; the
                // close may be seen only as a failed reply when the relay does not wait for one.
                const bool closedByRelay = link->closedByRelay || error == websocket::error::closed ||
                                           error == asio::error::eof || error == ssl::error::stream_truncated;
                if (link->goingAway) return lose(DisconnectCause::serverShutdown, "the server is shutting down");
                if (closedByRelay) return lose(DisconnectCause::disconnectByServer, "the server ended the connection");
                return lose(DisconnectCause::exception, "the connection broke: " + error.message());
            }
            const std::string text = beast::buffers_to_string(link->buffer.data());
            link->buffer.consume(link->buffer.size());
            state->lastHeard = Clock::now();
            handle(text);
            if (link == state->link) read(link);
        });
    });
}

void WebSocketConnection::send(std::string text) {
    if (state->reconnecting) {
        state->waiting.push_back(std::move(text));
        return;
    }
    sendNow(std::move(text));
}

void WebSocketConnection::sendNow(std::string text) {
    const std::shared_ptr<Link> link = state->link;
    if (!link) return;
    link->outbox.push_back(std::move(text));
    if (link->open) write(link);
}

void WebSocketConnection::write(const std::shared_ptr<Link>& link) {
    if (link->writing || link->outbox.empty()) return;
    link->writing = true;
    link->withSocket([&](auto& ws) {
        ws.text(true);
        ws.async_write(asio::buffer(link->outbox.front()), [this, link](beast::error_code error, std::size_t) {
            link->writing = false;
            if (link != state->link) return;
            if (error) return lose(DisconnectCause::exception, "the connection broke: " + error.message());
            link->outbox.pop_front();
            write(link);
        });
    });
}

void WebSocketConnection::handle(const std::string& text) {
    auto decoded = wire::decodeServerMessage(text);
    if (std::holds_alternative<wire::DecodeFailure>(decoded)) {
        service.note("warning: Unreadable message from the room server: " + std::get<wire::DecodeFailure>(decoded).message);
        return lose(DisconnectCause::exception, "the server sent a message this game cannot read");
    }
    std::visit(Overloaded{
                   [&](wire::Welcome& welcome) {
                       state->token = std::move(welcome.token);
                       state->welcomed = true;
                       state->protocol = welcome.protocol;
                       if (state->reconnecting) {
                           state->pending = State::Request::rejoin;
                           wire::RejoinRoom rejoin{state->room, state->placeToken, std::nullopt};
                           // A relay of the first version replays nothing and knows no such field.
                           if (state->protocol >= 2) rejoin.lastSeq = state->lastSeq;
                           sendNow(wire::encode(rejoin));
                       } else if (state->pending == State::Request::resume) {
                           // Connected, and asking for the place at once; again, unnoticed, where a redirect
                           // pointed.
                           if (state->redirects == 0) service.receiveConnectedToMaster();
                           wire::RejoinRoom rejoin{state->askedBack->room, state->askedBack->token, std::nullopt};
                           if (state->protocol >= 2) rejoin.lastSeq = state->lastSeq;
                           sendNow(wire::encode(rejoin));
                       } else if (state->pending != State::Request::none) {
                           // Here because a redirect pointed here: the request goes again, unnoticed.
                           sendNow(state->pendingText);
                       } else {
                           service.receiveConnectedToMaster();
                       }
                   },
                   [&](wire::Joined& joined) {
                       std::vector<Member> members;
                       for (const wire::RoomMember& m : joined.members) {
                           Member member{m.actor, m.nickname, m.actor == joined.actor, m.actor == joined.host, !m.active};
                           if (member.isInactive && m.ttlMs) member.placeKeptUntil = service.placeDeadline(*m.ttlMs);
                           members.push_back(std::move(member));
                       }
                       const State::Request answered = std::exchange(state->pending, State::Request::none);
                       state->pendingText.clear();
                       state->redirects = 0;
                       state->room = joined.room;
                       state->actor = joined.actor;
                       state->leaving = false;
                       if (answered == State::Request::rejoin) {
                           state->reconnecting = false;
                           state->relayEnded = false;
                           state->attempts = 0;
                           state->placeToken = state->token;
                           if (joined.events) {
                               service.note("Took the place in room " + joined.room + " back; " +
                                            std::to_string(joined.events->replayed) + " missed events follow");
                               if (!joined.events->replayComplete)
                                   service.note("warning: The room server no longer kept every event missed in " +
                                                joined.room);
                           }
                           const std::string screen = joined.screen;
                           service.receiveRoomRejoined(std::move(joined.room), std::move(members));
                           if (!screen.empty() && screen != service.activeScreenName()) service.receiveScreenLoad(screen);
                           // What this device sent goes out once the replay has shown what reached the relay.
                           state->replayLeft = joined.events ? joined.events->replayed : 0;
                           state->replayUpTo = joined.events ? joined.events->seq : state->lastSeq;
                           if (state->replayLeft == 0) finishReplay();
                           return;
                       }
                       const bool resumed = answered == State::Request::resume;
                       if (resumed) {
                           // The replay of what came after the number asked from follows.
                           state->replayLeft = joined.events ? joined.events->replayed : 0;
                           state->replayUpTo = joined.events ? joined.events->seq : state->lastSeq;
                           state->replayWhole = joined.events && joined.events->replayComplete;
                           service.note("Took the place in room " + joined.room + " back from an earlier run; " +
                                        std::to_string(state->replayLeft) + " events of the match follow");
                       } else {
                           // Earlier events of the room are not this client's: what comes next is.
                           state->lastSeq = joined.events ? joined.events->seq : 0;
                       }
                       state->someoneLeftForGood = false;
                       state->placeToken = state->token;
                       if (answered == State::Request::create) service.receiveRoomCreated(std::move(joined.room), std::move(members));
                       else service.receiveRoomJoined(std::move(joined.room), std::move(members));
                       if (!joined.screen.empty()) service.receiveScreenLoad(std::move(joined.screen));
                       if (resumed && state->replayLeft == 0) finishReplay();
                   },
                   [&](wire::Entered& entered) {
                       service.receiveMemberEntered(Member{entered.actor, std::move(entered.nickname), false, false, false});
                   },
                   [&](const wire::MemberLeft& left) {
                       const bool saidLeave = left.reason && *left.reason == wire::Departure::left;
                       if (!left.inactive) state->someoneLeftForGood = true;
                       service.receiveMemberLeft(left.actor, left.inactive, left.ttlMs, saidLeave);
                   },
                   [&](const wire::HostChanged& changed) { service.receiveHostChanged(changed.host); },
                   [&](wire::NicknameChanged& changed) {
                       service.receiveNicknameChanged(changed.actor, std::move(changed.nickname));
                   },
                   [&](wire::EventArrived& event) {
                       const bool lastOfReplay = state->replayLeft > 0 && --state->replayLeft == 0;
                       // Handed over once: a replay may repeat what reached this device before it dropped.
                       if (event.seq && *event.seq > state->lastSeq) {
                           noteNumbersLeftOut(*event.seq - state->lastSeq - 1);
                           state->lastSeq = *event.seq;
                           if (event.from == state->actor) noteEcho();
                           service.receiveEvent(static_cast<std::uint8_t>(event.code), std::move(event.data), event.from);
                       } else if (!event.seq) {
                           service.receiveEvent(static_cast<std::uint8_t>(event.code), std::move(event.data), event.from);
                       }
                       if (lastOfReplay) finishReplay();
                   },
                   [&](wire::ScreenChanged& screen) { service.receiveScreenLoad(std::move(screen.name)); },
                   [&](const wire::Left&) {
                       // Out of the room the connection is still there, as after the first welcome.
                       state->room.clear();
                       state->unconfirmed.clear();
                       state->leaving = false;
                       service.receiveLeftRoom();
                       if (state->welcomed) service.receiveConnectedToMaster();
                   },
                   [&](const wire::Redirect& redirect) { follow(redirect.request, redirect.url); },
                   [&](const wire::Error& error) {
                       const auto code = static_cast<short>(error.code);
                       if (error.request == "hello") {
                           if (state->reconnecting) return lose(state->dropCause);
                           if (error.code == wire::errorAtCapacity) return fail(DisconnectCause::maxConcurrentUsers);
                           return fail(DisconnectCause::exception, "the server refused this game: " + error.message);
                       }
                       if (error.request == "rejoin" && state->pending == State::Request::rejoin) {
                           state->pending = State::Request::none;
                           service.note("The room server refused to give the place in " + state->room +
                                        " back (" + std::to_string(error.code) + ": " + error.message + ")");
                           // Too many failed joins from this address is a wait, not an answer about the place.
                           if (error.code == wire::errorTooManyFailedJoins) return lose(state->dropCause);
                           // A relay that ended and answers again without the room is a restart: the room
                           // went with the relay, not with this device.
                           if (state->relayEnded && error.code == wire::errorNoSuchRoom) {
                               service.note("The room server restarted without room " + state->room);
                               return giveUp(DisconnectCause::serverRestarted);
                           }
                           return giveUp(state->dropCause);
                       }
                       if (error.request == "create") {
                           state->pending = State::Request::none;
                           state->pendingText.clear();
                           service.receiveCreateRoomFailed(code, error.message);
                       } else if (error.request == "join" || error.request == "rejoin") {
                           state->pending = State::Request::none;
                           state->pendingText.clear();
                           service.receiveJoinRoomFailed(code, error.message);
                       } else if (error.request == "leave") {
                           // The relay has this device in no room: it is out already.
                           state->room.clear();
                           service.receiveLeftRoom();
                       }
                   },
               },
               std::get<wire::ServerMessage>(decoded));
}

void WebSocketConnection::follow(const std::string& request, const std::string& target) {
    const auto next = wire::parseServerAddress(target);
    const bool expected = (request == "create" && state->pending == State::Request::create) ||
                          (request == "join" && state->pending == State::Request::join) ||
                          (request == "rejoin" && state->pending == State::Request::rejoin) ||
                          (request == "rejoin" && state->pending == State::Request::resume);
    // A redirect never takes an encrypted connection into the clear.
    const bool downgrade = next && url.secure && !next->secure;
    if (!next || !expected || downgrade || ++state->redirects > maxRedirects) {
        service.note("warning: Ignored a redirect of " + request + " to " + target);
        if (state->pending == State::Request::rejoin) return lose(state->dropCause);
        const State::Request failed = std::exchange(state->pending, State::Request::none);
        state->pendingText.clear();
        if (failed == State::Request::create) service.receiveCreateRoomFailed(errorInvalidRequest, "Redirected too often");
        if (failed == State::Request::join || failed == State::Request::resume)
            service.receiveJoinRoomFailed(errorInvalidRequest, "Redirected too often");
        return;
    }
    service.note("The room server sent the " + request + " to " + next->url());
    url = *next;
    closeLink();
    start();
}

void WebSocketConnection::noteNumbersLeftOut(std::int64_t count) {
    // Numbers this device never got are its own events to the others or the host (every other event of a
    // room of two reaches it), or, when the front is an event to all, someone else's: then none is ours.
    for (std::int64_t i = 0; i < count && !state->unconfirmed.empty() && !state->unconfirmed.front().echoed; ++i)
        state->unconfirmed.pop_front();
}

void WebSocketConnection::noteEcho() {
    while (!state->unconfirmed.empty()) {
        const bool echoed = state->unconfirmed.front().echoed;
        state->unconfirmed.pop_front();
        if (echoed) break;
    }
}

void WebSocketConnection::finishReplay() {
    state->replayLeft = 0;
    if (state->replayUpTo > state->lastSeq) {
        noteNumbersLeftOut(state->replayUpTo - state->lastSeq);
        state->lastSeq = state->replayUpTo;
    }
    if (!state->unconfirmed.empty())
        service.note("Sending again " + std::to_string(state->unconfirmed.size()) +
                     " events that did not reach the room server");
    for (const State::SentEvent& event : state->unconfirmed) sendNow(event.text);
    std::deque<std::string> waiting = std::move(state->waiting);
    state->waiting.clear();
    for (std::string& message : waiting) sendNow(std::move(message));
}

void WebSocketConnection::closeLink() {
    if (const std::shared_ptr<Link> link = std::exchange(state->link, nullptr)) {
        beast::error_code ignored;
        link->tcp().socket().close(ignored);
    }
    state->welcomed = false;
}

void WebSocketConnection::lose(DisconnectCause cause, std::string why) {
    if (state->reconnecting) {
        // This attempt failed; the next one waits its turn.
        closeLink();
        return scheduleAttempt();
    }
    if (!state->room.empty() && !state->leaving && state->playerTtl.count() > 0) return beginReconnecting(cause, std::move(why));
    fail(cause, std::move(why));
}

void WebSocketConnection::beginReconnecting(DisconnectCause cause, std::string why) {
    // What the link had not written yet goes first once the place is back.
    if (state->link) {
        // Numbered events are kept until known to have arrived; the rest of what is unsent goes as it was.
        std::deque<std::string> unsent;
        for (std::string& message : state->link->outbox)
            if (state->protocol < 2 || !isEventMessage(message)) unsent.push_back(std::move(message));
        state->waiting.insert(state->waiting.begin(), unsent.begin(), unsent.end());
    }
    closeLink();
    state->pending = State::Request::none;
    state->reconnecting = true;
    state->droppedAt = Clock::now();
    state->dropCause = cause;
    state->dropReason = std::move(why);
    state->relayEnded = cause == DisconnectCause::serverShutdown;
    state->attempts = 0;
    state->schedule.placeKeptFor = state->playerTtl;
    service.note(std::string("The connection to the room server dropped (") + causeName(cause) +
                 "); taking the place in room " + state->room + " back");
    service.receiveConnectionInterrupted(cause);
    scheduleAttempt();
}

void WebSocketConnection::scheduleAttempt() {
    const auto sinceDrop = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - state->droppedAt);
    const bool looksGone = serverLooksGone();
    const auto wait = state->schedule.waitBefore(state->attempts, sinceDrop, looksGone);
    if (!wait) {
        if (!looksGone) return giveUp(state->dropCause);
        service.note("The room server is gone, and room " + state->room + " with it");
        return giveUp(DisconnectCause::serverGone);
    }
    ++state->attempts;
    state->wait.expires_after(*wait);
    state->wait.async_wait([this](beast::error_code error) {
        if (error || !state->reconnecting) return;
        service.note("Reconnecting to " + url.url() + ", attempt " + std::to_string(state->attempts));
        state->redirects = 0;  // each attempt may be sent on afresh
        start();
    });
}

bool WebSocketConnection::serverLooksGone() const {
    // With nobody left to play with, a relay that does not answer is not worth the room's whole wait.
    return state->relayEnded || (state->someoneLeftForGood && service.otherMembers().empty());
}

void WebSocketConnection::noteNothingListens() {
    if (!state->reconnecting || state->relayEnded) return;
    service.note("Nothing listens at " + url.url() + " any more: the room server on this machine has stopped");
    state->relayEnded = true;
}

void WebSocketConnection::giveUp(DisconnectCause cause) {
    service.note("Gave up taking the place in room " + state->room + " back");
    state->wait.cancel();
    state->reconnecting = false;
    state->relayEnded = false;
    state->room.clear();
    state->waiting.clear();
    state->unconfirmed.clear();
    fail(cause, cause == state->dropCause ? state->dropReason : givingUpReason(cause));
}

void WebSocketConnection::fail(DisconnectCause cause, std::string why) {
    closeLink();
    state->unconfirmed.clear();
    state->waiting.clear();
    state->pending = State::Request::none;
    state->pendingText.clear();
    state->room.clear();
    service.receiveDisconnected(cause, std::move(why));
}

void WebSocketConnection::disconnect() {
    const bool wasReconnecting = std::exchange(state->reconnecting, false);
    state->wait.cancel();
    state->waiting.clear();
    state->unconfirmed.clear();
    state->room.clear();
    state->pending = State::Request::none;
    state->pendingText.clear();
    const std::shared_ptr<Link> link = std::exchange(state->link, nullptr);
    if (!link && !wasReconnecting) return;  // nothing to end, nothing to report
    state->welcomed = false;
    if (link && link->open) {
        // A polite close; the link lives on in the handler until the relay answers or the socket fails.
        link->withSocket([&](auto& ws) { ws.async_close(websocket::close_code::normal, [link](beast::error_code) {}); });
    }
    service.receiveDisconnected(DisconnectCause::disconnectByClient);
}

void WebSocketConnection::setNickname(const std::string& nickname) {
    if (state->welcomed || state->reconnecting) send(wire::encode(wire::SetNickname{nickname}));
}

void WebSocketConnection::createRoom(const std::string& name, const RoomSettings& settings) {
    state->pending = State::Request::create;
    state->redirects = 0;
    state->playerTtl = std::chrono::milliseconds(settings.playerTtlMs);
    const int maxPlayers = settings.maxPlayers == 0 ? wire::maxMaxPlayers : settings.maxPlayers;
    state->pendingText = wire::encode(wire::CreateRoom{name, maxPlayers, settings.playerTtlMs, settings.emptyRoomTtlMs});
    sendNow(state->pendingText);
}

void WebSocketConnection::joinRoom(const std::string& name) {
    state->pending = State::Request::join;
    state->redirects = 0;
    // The relay does not say a room's time-to-live to those who join it: the lobby's is assumed, and a
    // rejoin refused because the place has gone ends the attempts sooner.
    state->playerTtl = std::chrono::milliseconds(assumedPlayerTtlMs);
    state->pendingText = wire::encode(wire::JoinRoom{name});
    sendNow(state->pendingText);
}

void WebSocketConnection::leaveRoom(bool becomeInactive) {
    state->leaving = true;
    sendNow(wire::encode(wire::LeaveRoom{becomeInactive}));
}

void WebSocketConnection::sendEvent(std::uint8_t code, const EventPayload& content, Receivers receivers) {
    std::string text = wire::encode(wire::SendEvent{code, receivers, content});
    if (state->protocol >= 2 && !state->room.empty()) {
        state->unconfirmed.push_back({text, receivers == Receivers::all});
        if (state->unconfirmed.size() > maxUnconfirmedEvents) state->unconfirmed.pop_front();
        // While the place is being taken back it waits here, and goes with the others after the replay.
        if (!state->reconnecting) sendNow(std::move(text));
        return;
    }
    send(std::move(text));
}

void WebSocketConnection::sendScreenLoad(const std::string& screenName) {
    send(wire::encode(wire::LoadScreen{screenName}));
}

void WebSocketConnection::poll() {
    state->io.restart();
    state->io.poll();
    if (state->welcomed && Clock::now() - state->lastHeard > serverSilenceLimit)
        lose(DisconnectCause::serverTimeout, "nothing heard from the server for " +
                                                 std::to_string(serverSilenceLimit.count()) + " s");
}

}  // namespace net
