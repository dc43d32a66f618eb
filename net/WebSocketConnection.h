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

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "net/Reconnect.h"
#include "net/RoomConnection.h"
#include "net/RoomListener.h"
#include "net/wire/ServerAddress.h"

namespace net {

class Multiplayer;

// A place in a room as a later run needs it to take the place back: the room, the token the place answers
// to (a secret, never to be shown) and the number of the last event received there.
struct KeptPlace {
    std::string room;
    std::string token;
    std::int64_t lastSeq = 0;

    bool operator==(const KeptPlace&) const = default;
};

struct TlsSettings {
    // A PEM file of certificate authorities trusted besides the system's store (a private relay's); empty:
    // the system's store only.
    std::string trustedAuthorityFile;
};

class WebSocketConnection : public RoomConnection {
public:
    WebSocketConnection(Multiplayer& service, wire::ServerAddress server, TlsSettings tls = {});
    ~WebSocketConnection() override;
    WebSocketConnection(const WebSocketConnection&) = delete;
    WebSocketConnection& operator=(const WebSocketConnection&) = delete;

    void connect(const std::string& gameVersion, const std::string& nickname) override;
    void disconnect() override;
    void setNickname(const std::string& nickname) override;
    void createRoom(const std::string& name, const RoomSettings& settings) override;
    void joinRoom(const std::string& name) override;
    void leaveRoom(bool becomeInactive) override;
    void sendEvent(std::uint8_t code, const EventPayload& content, Receivers receivers) override;
    void sendScreenLoad(const std::string& screenName) override;
    void poll() override;

    // Called when an attempt to connect finds no server (a refused connection, a failed lookup); when it
    // returns true (it has just started one), the attempt is made once more before failing.
    void setWhenUnreachable(std::function<bool()> hook) { whenUnreachable = std::move(hook); }
    // The waits between attempts after a drop; its time-to-live is the room's and is set here.
    void setReconnectWaits(ReconnectSchedule::Duration first, ReconnectSchedule::Duration longest);

    // The relay's secret for taking this connection's place back; empty until welcome.
    const std::string& token() const;
    // The relay this connection talks to: the one it was made with, or where a redirect sent it.
    const wire::ServerAddress& server() const { return url; }
    // Attempts made since the last drop; 0 while connected.
    int reconnectAttempts() const;

    // [A place kept from an earlier run] Before connect: take this place back rather than wait for a
    // create or a join. The relay replays the room's kept events after `place.lastSeq` (0: all since the
    // host's last screen load, what a run that starts afresh needs to rebuild the match).
    void takePlaceBack(KeptPlace place);
    // The place this connection holds, also while taking it back after a drop; none outside a room.
    std::optional<KeptPlace> keptPlace() const;
    // After takePlaceBack: the replay is still to come, or it has all been received.
    bool replaying() const;
    // After takePlaceBack: the relay still kept every event asked for.
    bool replayWhole() const;

private:
    struct Link;
    struct State;
    void start();
    void openWebSocket(const std::shared_ptr<Link>& link);
    std::string hello() const;
    void read(const std::shared_ptr<Link>& link);
    // What the game sends: it waits while the connection is being made again.
    void send(std::string text);
    // What this connection says itself (hello, rejoin, a redirected request): on the link as it is.
    void sendNow(std::string text);
    void write(const std::shared_ptr<Link>& link);
    void handle(const std::string& text);
    // `why` in each: what went wrong, in words for the player, carried to the disconnect report.
    void failToConnect(std::string why);
    // The socket or a handshake failed before welcome: the next attempt when reconnecting, else the end.
    void failAttempt(std::string why);
    // The link failed: an interruption in a room, else the end of the connection.
    void lose(DisconnectCause cause, std::string why = {});
    void beginReconnecting(DisconnectCause cause, std::string why);
    void scheduleAttempt();
    // The room server ended, or nobody is left in the room: the attempts go on for seconds, not the place's
    // whole time-to-live.
    bool serverLooksGone() const;
    // A refused connection to this machine while reconnecting: no relay runs there any more.
    void noteNothingListens();
    void giveUp(DisconnectCause cause);
    void noteNumbersLeftOut(std::int64_t count);
    void noteEcho();
    // The replay after a rejoin is over: what did not reach the relay goes again, then what waited.
    void finishReplay();
    void follow(const std::string& request, const std::string& target);
    void closeLink();
    // Ends this attempt at once and reports why.
    void fail(DisconnectCause cause, std::string why = {});

    Multiplayer& service;
    wire::ServerAddress url;
    TlsSettings tlsSettings;
    std::function<bool()> whenUnreachable;
    bool retriedUnreachable = false;
    std::unique_ptr<State> state;
};

}  // namespace net
