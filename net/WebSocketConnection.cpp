/*
 * Carries a room session over one Boost.Beast socket, plain or TLS, without ever blocking the
 * calling thread. An attempt is a chain of asynchronous steps, name lookup, TCP connect, TLS
 * handshake when secure, then WebSocket upgrade, and each handler starts the next step or reports
 * to the session. Once the upgrade succeeds, a read loop passes whole messages up while an outbox
 * feeds one write at a time. Handlers run only inside pollLink (and once more in the destructor).
 * The current link pointer decides whether a handler still counts: dropping or replacing the link
 * makes the older handlers return without a report.
 */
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

namespace net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = asio::ssl;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// Used twice per attempt: once for the TCP connect and TLS handshake together, then afresh for the
// WebSocket upgrade, so a secure attempt may spend up to 20 s after the name lookup.
constexpr auto connectTimeLimit = std::chrono::seconds(10);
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

// `where` is host and port, so a refused connection reads like "nothing answers at
// localhost:8080". The timeout is Beast's own error, raised when the stream's expiry passes.
std::string connectFailure(const std::string& where, const beast::error_code& error) {
    if (error == asio::error::connection_refused) return "nothing answers at " + where;
    if (error == beast::error::timeout) return where + " did not answer in time";
    if (error == asio::error::network_unreachable || error == asio::error::host_unreachable)
        return where + " cannot be reached";
    return "connecting to " + where + " failed: " + error.message();
}

// Several OpenSSL results share one sentence where the player's situation is the same: the first
// six all mean that no chain to a trusted authority was found. Anything not listed falls back to
// OpenSSL's own text.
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
    // Asked first, because the handshake's own error says only that verification failed, not why.
    // The result stays X509_V_OK when the handshake broke before a certificate was judged, and the
    // tests below then decide.
    if (const long verified = SSL_get_verify_result(session); verified != X509_V_OK) return certificateFailure(verified);
    // A server in the clear answers the TLS greeting with HTTP, which TLS reads as a record of no version it knows.
    if (error.category() == asio::error::get_ssl_category() && ERR_GET_REASON(error.value()) == SSL_R_WRONG_VERSION_NUMBER)
        return "the server does not use TLS: try ws://";
    return "the TLS handshake failed: " + error.message();
}

// Serves both a failed upgrade and a link that ends before welcome. In the clear the error's own
// text is left out in favour of the hint; over TLS the text is kept.
std::string upgradeFailure(bool secure, const beast::error_code& error) {
    // A TLS server reads the upgrade request as a broken greeting and hangs up, or answers with an alert.
    if (!secure) return "the server did not answer; with TLS, use wss://";
    return "the server did not answer as a room server: " + error.message();
}

}  // namespace

// One attempt at a connection: the socket and what waits to be written. A new attempt makes a new Link, and
// the handlers of an old one see that they are stale and do nothing.
struct WebSocketConnection::Link {
    Link(asio::io_context& io) : resolver(io), ws(std::in_place_type<PlainSocket>, io) {}
    Link(asio::io_context& io, ssl::context& tls) : resolver(io), ws(std::in_place_type<TlsSocket>, io, tls) {}

    // `f` is compiled for both socket types and must return the same type for each, which is why
    // callers pass generic lambdas.
    template <class F>
    decltype(auto) withSocket(F&& f) {
        return std::visit(std::forward<F>(f), ws);
    }
    // The TCP stream at the bottom of either socket, where expiries are set and the connection is
    // closed.
    beast::tcp_stream& tcp() {
        return withSocket([](auto& socket) -> beast::tcp_stream& { return beast::get_lowest_layer(socket); });
    }

    tcp::resolver resolver;
    // Chosen by the constructor and not changed afterwards, so asking which alternative it holds
    // tells whether this link uses TLS.
    std::variant<PlainSocket, TlsSocket> ws;
    beast::flat_buffer buffer;
    // The front message is the one being written. It must stay in place until its write completes,
    // since the write refers to its characters; adding at the back of a deque does not move it.
    std::deque<std::string> outbox;
    // True once the WebSocket upgrade is done; until then messages only gather in the outbox.
    bool open = false;
    bool writing = false;
    bool closedByRelay = false;
    bool goingAway = false;  // the relay's close said 1001: it is stopping, not dropping this connection
    bool loopback = false;   // the relay's address is this machine's: no network lies in between
};

struct WebSocketConnection::Socket {
    // Declared first so that it goes last: the links' sockets and the timer belong to it.
    asio::io_context io{1};
    // Built at the first secure attempt and reused by later ones; stays empty if loading the
    // authorities failed, so the next attempt tries again.
    std::optional<ssl::context> tls;
    // The current attempt or connection, null when there is none. Handlers hold their own
    // reference and compare it with this one.
    std::shared_ptr<Link> link;
    asio::steady_timer wait{io};
};

WebSocketConnection::WebSocketConnection(Multiplayer& roomService, wire::ServerAddress server, TlsSettings tls)
    : RoomSession(roomService, std::move(server)), tlsSettings(std::move(tls)), socket(std::make_unique<Socket>()) {}

WebSocketConnection::~WebSocketConnection() {
    socket->wait.cancel();
    dropLink();
    // Let the cancelled handlers finish, so none outlives what it points at.
    socket->io.restart();
    // Runs the handlers already due without waiting. The link is null by now, so they find
    // themselves stale, and the cancelled timer reports an error rather than waitOver.
    socket->io.poll();
}

bool WebSocketConnection::hasLink() const { return socket->link != nullptr; }

void WebSocketConnection::dropLink() {
    // The pointer is cleared before the socket closes, so the aborted operations find their link
    // stale and report nothing. A second call finds null and does nothing.
    if (const std::shared_ptr<Link> link = std::exchange(socket->link, nullptr)) {
        beast::error_code ignored;
        link->tcp().socket().close(ignored);
    }
}

void WebSocketConnection::closeLinkPolitely() {
    const std::shared_ptr<Link> link = std::exchange(socket->link, nullptr);
    if (!link) return;
    // Before the upgrade there is no WebSocket to say goodbye on, so the TCP socket is simply
    // closed.
    if (!link->open) {
        beast::error_code ignored;
        link->tcp().socket().close(ignored);
        return;
    }
    // The link lives on in the handler until the relay answers or the socket fails.
    link->withSocket([&](auto& ws) { ws.async_close(websocket::close_code::normal, [link](beast::error_code) {}); });
}

std::deque<std::string> WebSocketConnection::takeUnwritten() {
    if (!socket->link) return {};
    std::deque<std::string> unwritten = std::move(socket->link->outbox);
    // A moved-from deque has no promised contents, so it is emptied explicitly.
    socket->link->outbox.clear();
    return unwritten;
}

void WebSocketConnection::writeLink(std::string text) {
    const std::shared_ptr<Link> link = socket->link;
    if (!link) return;
    link->outbox.push_back(std::move(text));
    if (link->open) write(link);
}

void WebSocketConnection::startWait(std::chrono::milliseconds wait) {
    socket->wait.expires_after(wait);
    socket->wait.async_wait([this](beast::error_code error) {
        // Cancelling, or setting a new expiry, completes the pending wait with an error, which
        // must not count as the wait being over.
        if (!error) waitOver();
    });
}

void WebSocketConnection::cancelWait() { socket->wait.cancel(); }

void WebSocketConnection::pollLink() {
    // An Asio context that runs out of work stops, and poll() would then return at once without
    // running anything started since; restart clears that state.
    socket->io.restart();
    socket->io.poll();
}

// Expects the previous link to be gone already, as it replaces the pointer without closing
// anything. Failures arrive later through the session's reports, except unusable authorities,
// which fail within this call before a link exists.
void WebSocketConnection::openLink() {
    std::shared_ptr<Link> link;
    if (server().secure) {
        if (!socket->tls) {
            try {
                ssl::context context(ssl::context::tls_client);
                context.set_default_verify_paths();
                // Adds to the system's store loaded above rather than replacing it.
                if (!tlsSettings.trustedAuthorityFile.empty()) context.load_verify_file(tlsSettings.trustedAuthorityFile);
                // Without this a TLS client would finish the handshake with any certificate. It
                // covers the chain; the host name is set for each link before its handshake.
                context.set_verify_mode(ssl::verify_peer);
                socket->tls.emplace(std::move(context));
            } catch (const boost::system::system_error& error) {
                service.note("warning: Cannot use the trusted certificate authorities: " + std::string(error.what()));
                return fail(DisconnectCause::exceptionOnConnect,
                            "the certificate authorities in " + tlsSettings.trustedAuthorityFile + " cannot be used");
            }
        }
        link = std::make_shared<Link>(socket->io, *socket->tls);
    } else {
        link = std::make_shared<Link>(socket->io);
    }
    socket->link = link;
    link->resolver.async_resolve(
        server().host, std::to_string(server().port),
        [this, link](beast::error_code error, tcp::resolver::results_type results) {
            if (link != socket->link) return;
            if (error) return serverUnreachable(lookupFailure(server().host, error), false);
            // One address outside this machine is enough to make this false, since a refusal could
            // then come from elsewhere and would not prove that no relay runs here.
            link->loopback = std::all_of(results.begin(), results.end(), [](const auto& entry) {
                return entry.endpoint().address().is_loopback();
            });
            link->tcp().expires_after(connectTimeLimit);
            link->tcp().async_connect(results, [this, link](beast::error_code error, const tcp::endpoint&) {
                if (link != socket->link) return;
                if (error) {
                    const bool nothingListens = error == asio::error::connection_refused && link->loopback;
                    return serverUnreachable(connectFailure(server().host + ":" + std::to_string(server().port), error),
                                             nothingListens);
                }
                auto* secured = std::get_if<TlsSocket>(&link->ws);
                if (secured == nullptr) {
                    // The stream's expiry would otherwise still be running and cut the open
                    // connection after 10 s; from here the WebSocket layer keeps its own time
                    // limits.
                    link->tcp().expires_never();
                    return openWebSocket(link);
                }
                auto& layer = secured->next_layer();
                const std::string& host = server().host;
                // The name the certificate must carry, and the one the relay picks its certificate by. OpenSSL
                // checks it itself, so that a refusal names the host name rather than failing unexplained.
                SSL* session = layer.native_handle();
                // An address is compared with the certificate's IP entries. A name is also sent in
                // the greeting, which server name indication does not allow for addresses. Both
                // must be set before the handshake starts.
                if (isAddressLiteral(host)) {
                    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(session), host.c_str());
                } else {
                    SSL_set_tlsext_host_name(session, host.c_str());
                    SSL_set1_host(session, host.c_str());
                }
                // The captured link owns the TLS session, so the raw `session` pointer stays valid
                // in the handler.
                layer.async_handshake(ssl::stream_base::client, [this, link, session](beast::error_code error) {
                    if (link != socket->link) return;
                    if (error) {
                        service.note("warning: TLS handshake with " + server().url() + " failed: " + error.message());
                        return attemptFailed(handshakeFailure(session, error));
                    }
                    link->tcp().expires_never();
                    openWebSocket(link);
                });
            });
        });
}

void WebSocketConnection::openWebSocket(const std::shared_ptr<Link>& link) {
    link->withSocket([&](auto& ws) {
        // Beast's suggested client settings set no idle limit, so a silent relay is left to the
        // session, which learns of each sign of life through heard().
        websocket::stream_base::timeout timeouts = websocket::stream_base::timeout::suggested(beast::role_type::client);
        timeouts.handshake_timeout = connectTimeLimit;
        ws.set_option(timeouts);
        ws.read_message_max(wire::maxMessageBytes);
        // The callback is stored inside the link's own socket, so it takes a raw pointer: a shared
        // one would make the link keep itself alive for ever.
        ws.control_callback([this, raw = link.get()](websocket::frame_type kind, beast::string_view) {
            heard();
            if (kind != websocket::frame_type::close) return;
            raw->closedByRelay = true;
            raw->goingAway = raw->withSocket([](auto& socket) { return socket.reason().code; }) ==
                             websocket::close_code::going_away;
        });
        ws.async_handshake(server().hostHeader(), "/", [this, link](beast::error_code error) {
            if (link != socket->link) return;
            if (error) return attemptFailed(upgradeFailure(server().secure, error));
            link->open = true;
            heard();
            // Hello goes first, before anything queued while the socket was being made.
            link->outbox.push_front(hello());
            write(link);
            // Reading runs alongside writing: Beast allows one read and one write to be in
            // progress at the same time.
            read(link);
        });
    });
}

void WebSocketConnection::read(const std::shared_ptr<Link>& link) {
    link->withSocket([&](auto& ws) {
        ws.async_read(link->buffer, [this, link](beast::error_code error, std::size_t) {
            if (link != socket->link) return;
            if (error) {
                // Reported before the welcome test, so the session learns that the relay is
                // stopping even when the attempt ends before welcome.
                if (link->goingAway) relayGoingAway();
                if (!welcomed()) return attemptFailed(upgradeFailure(server().secure, error));
                // The relay's close frame, or its end of the stream, is the relay ending the connection; the
                // close may be seen only as a failed reply when the relay does not wait for one.
                const bool closedByRelay = link->closedByRelay || error == websocket::error::closed ||
                                           error == asio::error::eof || error == ssl::error::stream_truncated;
                // Tested before the general close, because a close with 1001 sets both flags: it
                // must end as serverShutdown, not disconnectByServer.
                if (link->goingAway) return linkLost(DisconnectCause::serverShutdown, "the server is shutting down");
                if (closedByRelay) return linkLost(DisconnectCause::disconnectByServer, "the server ended the connection");
                return linkLost(DisconnectCause::exception, "the connection broke: " + error.message());
            }
            const std::string text = beast::buffers_to_string(link->buffer.data());
            // The text is copied out and the buffer emptied first, as the next read appends to
            // whatever is left in it.
            link->buffer.consume(link->buffer.size());
            received(text);
            // Handling the message may have dropped or replaced the link, for example to follow a
            // redirect; the loop goes on only for the current one.
            if (link == socket->link) read(link);
        });
    });
}

void WebSocketConnection::write(const std::shared_ptr<Link>& link) {
    // Beast permits one write at a time. A call made during a write just returns, and the handler
    // below picks up what was queued meanwhile.
    if (link->writing || link->outbox.empty()) return;
    link->writing = true;
    link->withSocket([&](auto& ws) {
        ws.text(true);
        ws.async_write(asio::buffer(link->outbox.front()), [this, link](beast::error_code error, std::size_t) {
            link->writing = false;
            if (link != socket->link) return;
            if (error) return linkLost(DisconnectCause::exception, "the connection broke: " + error.message());
            // Removed only after its write succeeded, so a message whose write failed is still in
            // the outbox for takeUnwritten.
            link->outbox.pop_front();
            write(link);
        });
    });
}

}  // namespace net
