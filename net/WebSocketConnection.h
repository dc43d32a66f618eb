#pragma once
// WebSocketConnection: the online side of the room service, speaking docs/protocol.md to pellandry-relay
// over WebSocket. It owns an Asio context of its own that poll() runs once a frame without waiting, so every
// report reaches the room service on the frame thread and no frame ever blocks on the network: name
// lookup, connect, the handshake, reads and writes are all asynchronous.
//
// How the relay's answers become reports: welcome is the connection to the master server; joined after a
// create is the room created, after a join the room joined; an error answering create or join is the
// failure of that request, with the relay's code; a close by the relay is a disconnect by the server, an
// error 32757 at hello the capacity cause, and nothing heard for 25 s (the relay pings every 15 s) a server
// timeout.

#include <functional>
#include <memory>
#include <string>

#include "net/RoomConnection.h"
#include "net/RoomListener.h"
#include "net/wire/ServerAddress.h"

namespace net {

class Multiplayer;

class WebSocketConnection : public RoomConnection {
public:
    WebSocketConnection(Multiplayer& service, wire::ServerAddress server);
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

    // The relay's secret for taking this connection's place back; empty until welcome.
    const std::string& token() const;

private:
    struct Link;
    struct State;
    void start();
    std::string hello() const;
    void read(const std::shared_ptr<Link>& link);
    void send(std::string text);
    void write(const std::shared_ptr<Link>& link);
    void handle(const std::string& text);
    void failToConnect();
    // Ends this attempt at once and reports why.
    void fail(DisconnectCause cause);

    Multiplayer& service;
    wire::ServerAddress server;
    std::function<bool()> whenUnreachable;
    bool retriedUnreachable = false;
    std::unique_ptr<State> state;
};

}  // namespace net
