#pragma once
// Devices of an online game in one test process: each an App with its own room service and WebSocket
// connection to a relay on loopback. The network takes real time, so the devices are stepped in turn,
// frame by frame, with a short real pause between rounds, until what the test waits for has happened.

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/App.h"
#include "net/Multiplayer.h"
#include "net/WebSocketConnection.h"

namespace test {

// Points a device's room service at a relay; the connection stays the room service's.
inline net::WebSocketConnection& connectTo(engine::App& device, const std::string& url, net::TlsSettings tls = {}) {
    net::Multiplayer& service = net::multiplayer(device);
    auto connection = std::make_unique<net::WebSocketConnection>(service, *net::wire::parseServerAddress(url), std::move(tls));
    net::WebSocketConnection& made = *connection;
    service.setConnection(std::move(connection));
    return made;
}

// Steps every device a frame at a time until `done` holds; false after `realSeconds` without.
inline bool stepUntil(std::initializer_list<engine::App*> devices, const std::function<bool()>& done,
                      double realSeconds = 5) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        for (engine::App* device : devices) device->step(1.0 / 60);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Steps every device for a while of real time, for checks that something does not happen.
inline void stepFor(std::initializer_list<engine::App*> devices, double realSeconds) {
    stepUntil(devices, [] { return false; }, realSeconds);
}

}  // namespace test
