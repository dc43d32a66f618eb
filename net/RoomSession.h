#pragma once
// RoomSession: the room connection's side of docs/protocol.md that needs no socket of its own, shared by
// the desktop's connection (WebSocketConnection, Boost.Beast) and the browser's (the page's WebSocket).
// It turns the relay's answers into the room service's reports, keeps this device's events until they are
// known to have reached the relay, follows redirects, and takes a dropped place back: on the
// ReconnectSchedule, rejoining with the place's token and the number of the last event received, the
// relay's replay handed over once, and what never arrived sent again (WebSocketConnection.h tells it all).
//
// The socket under it is a subclass's: it opens a link to server(), writes what it is given in order (hello
// first once the link is open), waits between attempts, and tells the session what happened through the
// reports below, each on the frame thread (from poll()).

#include <chrono>
#include <cstdint>
#include <deque>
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

class RoomSession : public RoomConnection {
public:
    ~RoomSession() override;
    RoomSession(const RoomSession&) = delete;
    RoomSession& operator=(const RoomSession&) = delete;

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

protected:
    RoomSession(Multiplayer& service, wire::ServerAddress server);

    // [The socket, a subclass's]
    // Begins an attempt at server(), the link before it gone; one of the reports below follows.
    virtual void openLink() = 0;
    virtual bool hasLink() const = 0;
    // Written in order once the link is open; what comes before waits for it.
    virtual void writeLink(std::string text) = 0;
    // What the link was given and has not written yet, taken from it.
    virtual std::deque<std::string> takeUnwritten() = 0;
    // The link goes at once, with no report of it.
    virtual void dropLink() = 0;
    // A polite close (normal closure); nothing is reported of it either.
    virtual void closeLinkPolitely() = 0;
    // waitOver() after `wait`, unless cancelled first.
    virtual void startWait(std::chrono::milliseconds wait) = 0;
    virtual void cancelWait() = 0;
    // Runs the socket's handlers that are due; called first in poll().
    virtual void pollLink() = 0;

    // [Reports of the socket]
    // Hello, the first message of each link, read when the link opens.
    std::string hello() const;
    // Anything at all from the relay, control frames included.
    void heard();
    // A whole message from the relay.
    void received(const std::string& text);
    // The link or its handshakes failed before welcome: the next attempt when reconnecting, else the end.
    // `why` in each: what went wrong, in words for the player, carried to the disconnect report.
    void attemptFailed(std::string why);
    // No server was found where server() says (a refused connection, a failed lookup); `nothingListens`:
    // refused on this machine, so no relay runs there any more.
    void serverUnreachable(std::string why, bool nothingListens);
    // The relay's close said it is going away.
    void relayGoingAway();
    // The open link failed: an interruption in a room, else the end of the connection.
    void linkLost(DisconnectCause cause, std::string why = {});
    void waitOver();
    // Ends this attempt at once and reports why.
    void fail(DisconnectCause cause, std::string why = {});
    bool welcomed() const;

    Multiplayer& service;
    // Whether a relay that is silent too long is taken for gone: only a socket that sees its pings can tell.
    bool watchesSilence = true;

private:
    struct State;
    void start();
    // What the game sends: it waits while the connection is being made again.
    void send(std::string text);
    // What this connection says itself (hello, rejoin, a redirected request): on the link as it is.
    void sendNow(std::string text);
    void handle(const std::string& text);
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

    wire::ServerAddress url;
    std::function<bool()> whenUnreachable;
    bool retriedUnreachable = false;
    std::unique_ptr<State> state;
};

}  // namespace net
