#include "apps/game/RoomServer.h"

#include <memory>

#include "apps/game/Options.h"
#include "engine/App.h"
#include "net/Multiplayer.h"
#include "net/WebSocketConnection.h"

namespace game {

void connectToRoomServer(engine::App& app, const Options& options, EmbeddedRelay& fallback) {
    net::Multiplayer& service = net::multiplayer(app);
    // The options were checked when they were read.
    const net::wire::ServerAddress address = *net::wire::parseServerAddress(options.server);
    auto connection = std::make_unique<net::WebSocketConnection>(service, address, net::TlsSettings{options.tlsCa});
    if (!options.serverGiven) {
        const std::uint16_t port = address.port;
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
    service.setConnection(std::move(connection));
}

}  // namespace game
