#include "net/web/BrowserRoomConnection.h"

#include <emscripten.h>

#include <utility>

#include "net/wire/Messages.h"

extern "C" {
// socket.js
int pellandry_socket_open(net::web::BrowserRoomConnection* owner, const char* url);
void pellandry_socket_send(int link, const char* text);
void pellandry_socket_close(int link, int code);
void pellandry_socket_forget(net::web::BrowserRoomConnection* owner);
int pellandry_socket_online();

EMSCRIPTEN_KEEPALIVE void pellandry_socket_report(net::web::BrowserRoomConnection* owner, int link, int kind, int code,
                                                  const char* text, int bytes) {
    if (owner == nullptr || kind < 0 || kind > 2 || bytes < 0) return;
    owner->report(link, static_cast<net::web::SocketReport>(kind), code,
                  text == nullptr ? std::string() : std::string(text, static_cast<std::size_t>(bytes)));
}

EMSCRIPTEN_KEEPALIVE void pellandry_socket_network_back(net::web::BrowserRoomConnection* owner) {
    if (owner != nullptr) owner->networkBack();
}
}

namespace net::web {

namespace {

constexpr int normalClosure = 1000;
constexpr int goingAway = 1001;
constexpr int abnormalClosure = 1006;  // the browser's word for a link that failed without a close
constexpr int messageTooBig = 1009;

bool isLoopback(const std::string& host) {
    return host == "localhost" || host == "::1" || host.starts_with("127.");
}

}  // namespace

BrowserRoomConnection::BrowserRoomConnection(Multiplayer& roomService, wire::ServerAddress server)
    : RoomSession(roomService, std::move(server)) {
    watchesSilence = false;
}

BrowserRoomConnection::~BrowserRoomConnection() {
    dropLink();
    pellandry_socket_forget(this);
}

void BrowserRoomConnection::networkBack() {
    // The next attempt goes at the next frame rather than at the end of its pause.
    if (waitEnds) waitEnds = std::chrono::steady_clock::now();
}

void BrowserRoomConnection::report(int from, SocketReport kind, int code, std::string text) {
    // The page's socket hands over whatever the relay sent; one larger than any message ends the link.
    if (kind == SocketReport::message && text.size() > wire::maxMessageBytes) {
        kind = SocketReport::closed;
        code = messageTooBig;
        text.clear();
    }
    reports.push_back({from, kind, code, std::move(text)});
}

void BrowserRoomConnection::openLink() {
    dropLink();
    open = false;
    everOpened = false;
    outbox.clear();
    link = pellandry_socket_open(this, server().url().c_str());
}

void BrowserRoomConnection::writeLink(std::string text) {
    if (link == 0) return;
    if (open) pellandry_socket_send(link, text.c_str());
    else outbox.push_back(std::move(text));
}

std::deque<std::string> BrowserRoomConnection::takeUnwritten() { return std::exchange(outbox, {}); }

void BrowserRoomConnection::dropLink() {
    if (link != 0) pellandry_socket_close(std::exchange(link, 0), normalClosure);
    open = false;
}

void BrowserRoomConnection::closeLinkPolitely() { dropLink(); }

void BrowserRoomConnection::startWait(std::chrono::milliseconds wait) {
    waitEnds = std::chrono::steady_clock::now() + wait;
}

void BrowserRoomConnection::pollLink() {
    // A report may close the link and open the next: those of a link that has gone are stale.
    std::deque<Report> due = std::exchange(reports, {});
    for (Report& next : due)
        if (next.link == link && link != 0) handle(next);
    if (waitEnds && std::chrono::steady_clock::now() >= *waitEnds) {
        waitEnds.reset();
        waitOver();
    }
}

void BrowserRoomConnection::handle(Report& next) {
    switch (next.kind) {
        case SocketReport::opened: {
            open = true;
            everOpened = true;
            heard();
            pellandry_socket_send(link, hello().c_str());
            std::deque<std::string> waiting = std::exchange(outbox, {});
            for (const std::string& text : waiting) pellandry_socket_send(link, text.c_str());
            return;
        }
        case SocketReport::message: return received(next.text);
        case SocketReport::closed: return closed(next.code);
    }
}

void BrowserRoomConnection::closed(int code) {
    const std::string where = server().hostHeader();
    link = 0;
    open = false;
    // The browser says no more of a link that never opened than that: offline, or nothing listens there
    // (on this machine, then no relay runs there any more).
    if (!everOpened) {
        if (pellandry_socket_online() == 0) return serverUnreachable(where + " cannot be reached: this device is offline", false);
        return serverUnreachable(where + " cannot be reached", isLoopback(server().host));
    }
    if (code == goingAway) relayGoingAway();
    if (!welcomed()) return attemptFailed("the server did not answer as a room server");
    if (code == goingAway) return linkLost(DisconnectCause::serverShutdown, "the server is shutting down");
    if (code == abnormalClosure) return linkLost(DisconnectCause::exception, "the connection broke");
    if (code == messageTooBig) return linkLost(DisconnectCause::exception, "the server sent a message this game cannot read");
    linkLost(DisconnectCause::disconnectByServer, "the server ended the connection");
}

}  // namespace net::web
