#pragma once
// Connecting a device of the game to its room server: the address from the command line or the
// environment, and, when none was given, a relay of the game's own as the fallback.

#include <chrono>

#include "apps/game/EmbeddedRelay.h"

namespace engine {
class App;
}

namespace net {
class WebSocketConnection;
}

namespace game {

struct Options;

// Gives the device's room service its WebSocket connection, and returns it. `fallback` must outlive the device.
net::WebSocketConnection& connectToRoomServer(engine::App& app, const Options& options, EmbeddedRelay& fallback);

// Before a game that holds the room server quits: the rooms go with the relay, so a room this device is in
// is left for good first (`leave`, not inactive), and the other device hears that its opponent left rather
// than that it dropped and may come back. Waits for the relay's answer, at most `limit`; nothing to do
// without a relay of this game's own, or outside a room.
void leaveRoomBeforeQuitting(engine::App& app, net::WebSocketConnection& connection, const EmbeddedRelay& held,
                             std::chrono::milliseconds limit = std::chrono::seconds(1));

}  // namespace game
