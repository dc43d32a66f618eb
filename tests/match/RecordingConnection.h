#pragma once
// RecordingConnection: the online side of a room service with no server behind it. It records what
// the device sends; a test plays the other device by handing events to the room service, and may let
// the device's own sends to everyone come back as the room would.

#include <vector>

#include "net/Multiplayer.h"

namespace test {

struct SentEvent {
    std::uint8_t code;
    net::EventPayload content;
    net::Receivers receivers;
};

class RecordingConnection : public net::RoomConnection {
public:
    explicit RecordingConnection(net::Multiplayer& room) : room(room) {}

    std::vector<SentEvent> sent;
    bool echoOwnEvents = true;
    int localNumber = 2;

    void connect(const std::string&, const std::string&) override {}
    void disconnect() override {}
    void setNickname(const std::string&) override {}
    void createRoom(const std::string&, const net::RoomSettings&) override {}
    void joinRoom(const std::string&) override {}
    void leaveRoom(bool) override {}
    void sendEvent(std::uint8_t code, const net::EventPayload& content, net::Receivers receivers) override {
        sent.push_back({code, content, receivers});
        if (echoOwnEvents && receivers == net::Receivers::all) room.receiveEvent(code, content, localNumber);
    }
    void sendScreenLoad(const std::string&) override {}
    void poll() override {}

    std::size_t countOf(std::uint8_t code) const {
        std::size_t n = 0;
        for (const auto& e : sent) n += e.code == code ? 1 : 0;
        return n;
    }

private:
    net::Multiplayer& room;
};

// Joins the device to a two-member online room with no server: member 1 is the host.
inline RecordingConnection& joinOnlineRoom(net::Multiplayer& room, bool thisDeviceHosts) {
    auto link = std::make_unique<RecordingConnection>(room);
    RecordingConnection& recorder = *link;
    recorder.localNumber = thisDeviceHosts ? 1 : 2;
    room.setConnection(std::move(link));
    room.setOfflineMode(false);
    room.receiveConnectedToMaster();
    room.receiveRoomJoined("ABCD", {net::Member{1, "Ada", thisDeviceHosts, true, false},
                                    net::Member{2, "Bea", !thisDeviceHosts, false, false}});
    return recorder;
}

}  // namespace test
