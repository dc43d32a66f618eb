/*
 * Joins the game's room service to a WebSocket connection at startup and takes it out of its room
 * at shutdown. While connecting, it may install a callback that starts the embedded relay when
 * nothing answers. That same relay decides at the end whether leaving first is needed, so both
 * functions must be given the same one.
 */
#include "apps/game/RoomServer.h"

#include <memory>
#include <thread>

#include "apps/game/Options.h"
#include "engine/App.h"
#include "net/Multiplayer.h"
#include "net/WebSocketConnection.h"

namespace game {

net::WebSocketConnection& connectToRoomServer(engine::App& app, const Options& options, EmbeddedRelay& fallback) {
    net::Multiplayer& service = net::multiplayer(app);
    // The options were checked when they were read.
    const net::wire::ServerAddress address = *net::wire::parseServerAddress(options.server);
    auto connection = std::make_unique<net::WebSocketConnection>(service, address, net::TlsSettings{options.tlsCa});
    if (!options.serverGiven) {
        const std::uint16_t port = address.port;
        // Returns true only when this call started the relay. After a failed start running() stays
        // false, so a later call tries again. The callback holds app and fallback by reference,
        // but its own copy of the port.
        connection->setWhenUnreachable([&app, &fallback, port] {
            if (fallback.running()) return false;
            const std::string failure = fallback.start(port);
            if (!failure.empty()) {
                app.log().warning("Could not start a room server in this process: " + failure);
                return false;
            }
            app.log().line("No room server answered on 127.0.0.1:" + std::to_string(port) +
                           ": started one in this process, on loopback only");
            return true;
        });
    }
    // Taken before the move, which empties the pointer; the object itself stays at the same
    // address under the service's ownership.
    net::WebSocketConnection& made = *connection;
    service.setConnection(std::move(connection));
    return made;
}

void leaveRoomBeforeQuitting(engine::App& app, net::WebSocketConnection& connection, const EmbeddedRelay& held,
                             std::chrono::milliseconds limit) {
    net::Multiplayer& service = net::multiplayer(app);
    if (!held.running() || service.offlineMode() || !service.inRoom() || !service.isConnected()) return;
    app.log().line("Leaving room " + service.roomName() + " before its room server stops with this game");
    service.leaveRoom(false);
    // The frames have ended: the connection is run here until the relay has taken the leave (its answer
    // takes the room away), which it handles before the stop that follows.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Ends as soon as the room is gone or the deadline passes, so a silent relay cannot hold up
    // quitting beyond the limit.
    while (service.inRoom() && std::chrono::steady_clock::now() < deadline) {
        connection.poll();
        // A short pause keeps the wait from using a whole core.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace game
