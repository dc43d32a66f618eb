#pragma once
// A device of the room service alone, without the game's screens: its App, its room service connected to a
// relay, and every report the service gives, recorded in order.

#include <optional>
#include <string>
#include <vector>

#include "net/Multiplayer.h"
#include "net/RoomListener.h"
#include "tests/online/OnlineDevices.h"
#include "tests/support/QuietDevice.h"

namespace test {

struct Reports : net::RoomListener {
    int connected = 0;
    std::vector<net::DisconnectCause> disconnects;
    std::vector<std::string> disconnectReasons;  // beside each cause: what the service said went wrong
    const net::Multiplayer* service = nullptr;   // whose reasons they are
    int created = 0;
    int joined = 0;
    int left = 0;
    std::vector<short> createFailures;
    std::vector<short> joinFailures;
    std::vector<net::Member> entered;
    std::vector<net::Member> departed;
    std::vector<net::Member> away;
    std::vector<net::Member> returned;
    std::vector<net::DisconnectCause> interruptions;
    int reconnected = 0;
    struct Event {
        std::uint8_t code;
        net::EventPayload content;
        int sender;
    };
    std::vector<Event> events;

    void onConnectedToMaster() override { ++connected; }
    void onDisconnected(net::DisconnectCause cause) override {
        disconnects.push_back(cause);
        disconnectReasons.push_back(service != nullptr ? service->disconnectReason() : "");
    }
    void onCreatedRoom() override { ++created; }
    void onCreateRoomFailed(short code, const std::string&) override { createFailures.push_back(code); }
    void onJoinedRoom() override { ++joined; }
    void onJoinRoomFailed(short code, const std::string&) override { joinFailures.push_back(code); }
    void onLeftRoom() override { ++left; }
    void onPlayerEnteredRoom(const net::Member& m) override { entered.push_back(m); }
    void onPlayerLeftRoom(const net::Member& m) override { departed.push_back(m); }
    void onPlayerAway(const net::Member& m) override { away.push_back(m); }
    void onPlayerReturned(const net::Member& m) override { returned.push_back(m); }
    void onConnectionInterrupted(net::DisconnectCause cause) override { interruptions.push_back(cause); }
    void onReconnected() override { ++reconnected; }
    void onEvent(std::uint8_t code, const net::EventPayload& content, int sender, const net::Member*) override {
        events.push_back({code, content, sender});
    }
};

// A device with its room service, its reports and a connection to the relay; with `place`, one of a later run
// that takes that place back.
struct Device {
    Device(const std::string& url, const std::string& nickname, net::TlsSettings tls = {},
           std::optional<net::KeptPlace> place = std::nullopt)
        : app(quietOptions()) {
        app.provide<net::Multiplayer>(std::make_shared<net::Multiplayer>(app));
        app.registerScreen("Lobby", [](engine::App&, engine::Node&) {});
        app.registerScreen("Table", [](engine::App&, engine::Node&) {});
        app.loadScreenNow("Lobby");
        service().addListener(reports);
        reports.service = &service();
        service().setAutomaticallySyncScreen(true);
        service().setNickname(nickname);
        connection = &connectTo(app, url, std::move(tls));
        if (place) connection->takePlaceBack(std::move(*place));
        service().connectUsingSettings();
    }
    ~Device() { service().removeListener(reports); }
    net::Multiplayer& service() { return net::multiplayer(app); }

    engine::App app;
    Reports reports;
    net::WebSocketConnection* connection = nullptr;
};

}  // namespace test
