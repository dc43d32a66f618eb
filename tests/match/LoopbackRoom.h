#pragma once
// LoopbackRoom: an online room held in the test's own process. Each device's room service talks to it
// through a connection of its own; what one device sends reaches the others' room services as the
// relay would hand it over, and is delivered in their frame loops.
//
// A test has exact control of the events on their way: `onTheWay` sees each one as it goes to each of its
// receivers, may change it (a hostile sender), and may hold it back until `releaseHeld`. A member's
// connection may drop and come back as the relay's replay brings it back: what it missed follows the
// rejoin in order, then what it sent meanwhile.

#include <functional>
#include <memory>
#include <vector>

#include "net/Multiplayer.h"

namespace test {

class LoopbackRoom {
public:
    enum class Fate { pass, holdBack };
    // Called for each event on its way from member `from` to member `to` (the sender too, for "all").
    std::function<Fate(int from, int to, std::uint8_t code, net::EventPayload& content)> onTheWay;

    // Joins a device; the first one to join is the host (member 1).
    void join(net::Multiplayer& device, const std::string& nickname) {
        const int number = static_cast<int>(members.size()) + 1;
        members.push_back({&device, number, nickname, false, {}, {}});
        device.setConnection(std::make_unique<Connection>(*this, number));
        device.setOfflineMode(false);
        device.setAutomaticallySyncScreen(true);
        device.setNickname(nickname);
        device.receiveConnectedToMaster();
        device.receiveRoomJoined("ROOM", rosterFor(number));
        for (auto& m : members)
            if (m.number != number) m.device->receiveMemberEntered(memberOf(seat(number), false));
    }
    void leave(int number) {
        for (auto& m : members) {
            if (m.number == number) m.device->receiveLeftRoom();
            else m.device->receiveMemberLeft(number, true, std::nullopt, true);  // said leave, place kept
        }
    }

    // [A drop and the rejoin with its replay]
    void drop(int number) {
        Seat& s = seat(number);
        s.dropped = true;
        s.device->receiveConnectionInterrupted(net::DisconnectCause::clientTimeout);
        for (auto& m : members)
            if (m.number != number) m.device->receiveMemberLeft(number, true);
    }
    void rejoin(int number) {
        Seat& s = seat(number);
        s.dropped = false;
        s.device->receiveRoomRejoined("ROOM", rosterFor(number));
        std::vector<Missed> missed = std::move(s.missed);
        s.missed.clear();
        for (Missed& event : missed) s.device->receiveEvent(event.code, std::move(event.content), event.from);
        for (auto& m : members)
            if (m.number != number) m.device->receiveMemberEntered(memberOf(s, false));
        std::vector<Outgoing> meanwhile = std::move(s.outbox);
        s.outbox.clear();
        for (Outgoing& event : meanwhile) send(number, event.code, event.content, event.receivers);
    }

    // Hands over what `onTheWay` held back, in the order it was sent.
    void releaseHeld() {
        std::vector<Missed> held = std::move(heldBack);
        heldBack.clear();
        for (Missed& event : held) hand(event.from, seat(event.to), event.code, std::move(event.content));
    }

private:
    struct Missed {
        int from;
        int to;
        std::uint8_t code;
        net::EventPayload content;
    };
    struct Outgoing {
        std::uint8_t code;
        net::EventPayload content;
        net::Receivers receivers;
    };
    struct Seat {
        net::Multiplayer* device;
        int number;
        std::string nickname;
        bool dropped = false;
        std::vector<Missed> missed;     // sent to it while it was away
        std::vector<Outgoing> outbox;   // it sent while away
    };

    Seat& seat(int number) { return members[static_cast<std::size_t>(number - 1)]; }
    static net::Member memberOf(const Seat& s, bool local) { return net::Member{s.number, s.nickname, local, s.number == 1, false}; }
    std::vector<net::Member> rosterFor(int number) const {
        std::vector<net::Member> roster;
        for (const auto& m : members) roster.push_back(memberOf(m, m.number == number));
        return roster;
    }

    void send(int from, std::uint8_t code, const net::EventPayload& content, net::Receivers receivers) {
        Seat& sender = seat(from);
        if (sender.dropped) {
            sender.outbox.push_back({code, content, receivers});
            return;
        }
        for (auto& m : members) {
            const bool reaches = receivers == net::Receivers::all || (receivers == net::Receivers::host && m.number == 1) ||
                                 (receivers == net::Receivers::others && m.number != from);
            if (!reaches) continue;
            net::EventPayload copy = content;
            if (onTheWay && onTheWay(from, m.number, code, copy) == Fate::holdBack) {
                heldBack.push_back({from, m.number, code, std::move(copy)});
                continue;
            }
            hand(from, m, code, std::move(copy));
        }
    }
    void hand(int from, Seat& to, std::uint8_t code, net::EventPayload content) {
        if (to.dropped) to.missed.push_back({from, to.number, code, std::move(content)});
        else to.device->receiveEvent(code, std::move(content), from);
    }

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
            room.send(number, code, content, receivers);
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
    std::vector<Missed> heldBack;
};

}  // namespace test
