#pragma once
// WebSocketConnection: the online side of the room service, speaking docs/protocol.md to pellandry-relay
// over WebSocket, in the clear (ws://) or over TLS (wss://, the relay's certificate and host name checked
// against the system's store and an optional private authority). It owns an Asio context of its own that
// poll() runs once a frame without waiting, so every report reaches the room service on the frame thread
// and no frame ever blocks on the network: name lookup, connect, the handshakes, reads and writes, and the
// waits between reconnection attempts are all asynchronous.
//
// How the relay's answers become reports: welcome is the connection to the master server; joined after a
// create is the room created, after a join the room joined; an error answering create or join is the
// failure of that request, with the relay's code; a close by the relay is a disconnect by the server, an
// error 32757 at hello the capacity cause, and nothing heard for 25 s (the relay pings every 15 s) a server
// timeout. A redirect sends the same request to the relay it names, and the room service never hears of it.
//
// A connection that drops while in a room (and not leaving it) is an interruption, not an end: the room
// service is told, and the connection tries again on the ReconnectSchedule, for as long as the room keeps
// the place. Each attempt says hello and rejoins with the token of the connection that last held the place
// and the number of the last event received; the relay answers with joined and replays what was missed,
// which arrives as ordinary events (an event numbered at or below the last one received is a repeat and is
// dropped). This device's own events are kept until they are known to have reached the relay (by their
// echo, or by the number they take among the room's); after the replay, those that never arrived are sent
// again, then what the game sent meanwhile. A refused rejoin, or the time-to-live running out, ends the
// connection with the cause of the drop.
//
// A room server that ends takes its rooms with it. A relay that stops closes with 1001 (going away), and
// one that is killed leaves nothing listening: on this machine the refused connection says so, as no
// network lies in between. Either way, and when nobody is left in the room to play with, the attempts go
// on for seconds only (ReconnectSchedule::serverGoneAfter): a relay that restarts in that time refuses the
// rejoin with 32758, and the connection ends with serverRestarted; one that stays away ends it with
// serverGone.
//
// A place can also be taken back by a connection of a later run of this device (a process that ended and
// started again): told the kept place before it connects, the connection rejoins with its token at welcome
// instead of waiting to be asked, and the room service hears a joined room (with the replay) or a failed join.

#include <chrono>
#include <deque>
#include <memory>
#include <string>

#include "net/RoomSession.h"

namespace net {

struct TlsSettings {
    // A PEM file of certificate authorities trusted besides the system's store (a private relay's); empty:
    // the system's store only.
    std::string trustedAuthorityFile;
};

// The socket under the session: Boost.Beast on an Asio context of its own.
class WebSocketConnection final : public RoomSession {
public:
    WebSocketConnection(Multiplayer& service, wire::ServerAddress server, TlsSettings tls = {});
    ~WebSocketConnection() override;

private:
    struct Link;
    struct Socket;
    void openLink() override;
    bool hasLink() const override;
    void writeLink(std::string text) override;
    std::deque<std::string> takeUnwritten() override;
    void dropLink() override;
    void closeLinkPolitely() override;
    void startWait(std::chrono::milliseconds wait) override;
    void cancelWait() override;
    void pollLink() override;

    void openWebSocket(const std::shared_ptr<Link>& link);
    void read(const std::shared_ptr<Link>& link);
    void write(const std::shared_ptr<Link>& link);

    TlsSettings tlsSettings;
    std::unique_ptr<Socket> socket;
};

}  // namespace net
