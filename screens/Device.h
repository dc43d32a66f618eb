#pragma once
// Setting up a device: the services every App of the game has (the room service, analytics) and the
// screens it can load. The game, the tools and the tests all start a device this way.

namespace engine {
class App;
}

namespace screens {

void setUpDevice(engine::App& app);

}  // namespace screens
