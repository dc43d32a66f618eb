#pragma once
// Connecting a device of the game to its room server: the address from the command line or the
// environment, and, when none was given, a relay of the game's own as the fallback.

#include "apps/game/EmbeddedRelay.h"

namespace engine {
class App;
}

namespace game {

struct Options;

// Gives the device's room service its WebSocket connection. `fallback` must outlive the device.
void connectToRoomServer(engine::App& app, const Options& options, EmbeddedRelay& fallback);

}  // namespace game
