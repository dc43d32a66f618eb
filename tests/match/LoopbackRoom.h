#pragma once
// LoopbackRoom: an online room held in the test's own process. Each device's room service talks to it
// through a connection of its own; what one device sends reaches the others' room services as the
// relay would hand it over, and is delivered in their frame loops.

#include <memory>
#include <vector>

#include "net/Multiplayer.h"

namespace test {

class LoopbackRoom {
public:
    // Joins a device; the first one to join is the host (member 1).
    void join(net::Multiplayer& device, const std::string& nickname) {
        const int number = static_cast<int>(members.size()) + 1;
        members.push_back({&device, number, nickname});
        device.setConnection(std::make_unique<Connection>(*this, number));
        device.setOfflineMode(false);
        device.setAutomaticallySyncScreen(true);
        device.setNickname(nickname);
        device.receiveConnectedToMaster();
        std::vector<net::Member> roster;
        for (const auto& m : members) roster.push_back(net::Member{m.number, m.nickname, m.number == number, m.number == 1, false});
        device.receiveRoomJoined("ROOM", roster);
        for (auto& m : members)
            if (m.number != number) m.device->receiveMemberEntered(net::Member{number, nickname, false, number == 1, false});
    }
    void leave(int number) {
        for (auto& m : members) {
            if (m.number == number) m.device->receiveLeftRoom();
            else m.device->receiveMemberLeft(number, true, std::nullopt, true);  // said leave, place kept
        }
    }

private:
    struct Seat {
        net::Multiplayer* device;
        int number;
        std::string nickname;
    };

    class Connection : public net::RoomConnection {
    public:
        Connection(LoopbackRoom& room, int number) : room(room), number(number) {}
        void connect(const std::string&, const std::string&) override {}
        void disconnect() override {}
        void setNickname(const std::string&) override {}
        void createRoom(const std::string&, const net::RoomSettings&) override {}
        void joinRoom(const std::string&) override {}
        void leaveRoom(bool) override { room.leave(number); }
        void sendEvent(std::uint8_t code, const net::EventPayload& content, net::Receivers receivers) override {
            for (auto& m : room.members) {
                const bool reaches = receivers == net::Receivers::all || (receivers == net::Receivers::host && m.number == 1) ||
                                     (receivers == net::Receivers::others && m.number != number);
                if (reaches) m.device->receiveEvent(code, content, number);
            }
        }
        void sendScreenLoad(const std::string& screenName) override {
            for (auto& m : room.members)
                if (m.number != number) m.device->receiveScreenLoad(screenName);
        }
        void poll() override {}

    private:
        LoopbackRoom& room;
        int number;
    };

    std::vector<Seat> members;
};

}  // namespace test
