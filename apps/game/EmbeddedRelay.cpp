#include "apps/game/EmbeddedRelay.h"

#include <cstdio>
#include <exception>

#include "relay/Relay.h"

namespace game {

EmbeddedRelay::EmbeddedRelay() = default;

EmbeddedRelay::~EmbeddedRelay() {
    if (!server) return;
    server->stop();
    runner.join();
}

std::string EmbeddedRelay::start(unsigned short port) {
    if (server) return {};
    relay::Settings settings;
    settings.listen = {"127.0.0.1", port};
    // Its lines come from its own thread, so they go straight to standard error, not into the game's log.
    auto made = std::make_unique<relay::Relay>(io, settings, [](const std::string& line) {
        std::fprintf(stderr, "pellandry-relay: %s\n", line.c_str());
    });
    try {
        boundPort = made->start().port();
    } catch (const std::exception& error) {
        return error.what();
    }
    server = std::move(made);
    runner = std::thread([this] { io.run(); });
    return {};
}

}  // namespace game
