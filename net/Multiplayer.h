#pragma once
// Multiplayer: the room service of one device.
//
// Every game runs in a room: a local game in the offline room of this device, an online game in a
// room of the relay that two devices share. The game sees one interface for both:
//   - offline mode: this device is the connected host of its own room, member number 1. An event sent
//     to all or to the host comes straight back inside the send call, sender 1; an event sent to the
//     others goes nowhere. Reports of offline operations are delivered inside the call that caused them.
//   - online mode: operations go through the RoomConnection; what it receives is delivered in the
//     frame loop's delivery step, in arrival order, and held back while a screen is loading until the
//     new screen has started, so nothing sent during a load is lost. Changes of the members (one
//     entering or leaving, a new host) take effect at once; an event is handed over with its sender as
//     the room knew it when the event arrived, so the last events of a member who has left still count.
//   - a connection that drops while in a room does not end the room here: the connection reports the
//     interruption, tries again and takes the place back (onConnectionInterrupted, then onReconnected, or
//     onDisconnected when it gives up). Meanwhile events sent wait for the connection. Another member whose
//     connection dropped stays in the room as inactive (onPlayerAway) until it comes back (onPlayerReturned)
//     or its place runs out (onPlayerLeftRoom). A host that drops stays the host while its place is kept,
//     so the roles of a match do not move to the device that stayed (the relay hands the role on at once;
//     an event for the host then goes to the others, who are the host).
// Listeners register and unregister at any time, also from inside a report.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/wire/GameEvent.h"
#include "net/Member.h"
#include "net/RoomConnection.h"
#include "net/RoomListener.h"

namespace engine {
class App;
}

namespace net {

class Multiplayer {
public:
    explicit Multiplayer(engine::App& app);
    ~Multiplayer();
    Multiplayer(const Multiplayer&) = delete;
    Multiplayer& operator=(const Multiplayer&) = delete;

    // [Reports]
    void addListener(RoomListener& listener);
    void removeListener(RoomListener& listener);

    // [Connection]
    bool offlineMode() const { return offline; }
    // Switching offline mode on reports the connection to the master server at once.
    void setOfflineMode(bool on);
    // Connected to the master server or in a room; offline mode counts as connected.
    bool isConnected() const { return offline || connected; }
    // The connection dropped in a room and is being made again; the room is kept meanwhile.
    bool reconnecting() const { return interrupted; }
    void connectUsingSettings();
    void disconnect();
    void setGameVersion(std::string version) { version_ = std::move(version); }
    const std::string& gameVersion() const { return version_; }
    void setNickname(std::string nickname);
    const std::string& nickname() const { return nick; }
    // What went wrong, as the connection told it, for the disconnect being reported (read it in
    // onDisconnected); empty when nothing more is known than the cause.
    const std::string& disconnectReason() const { return lastDisconnectReason; }
    // The online side; without one, connecting fails as a failed connection attempt does.
    void setConnection(std::unique_ptr<RoomConnection> connection);

    // [Rooms]
    void createRoom(const std::string& name, const RoomSettings& settings = {});
    void joinRoom(const std::string& name);
    void leaveRoom(bool becomeInactive = true);
    bool inRoom() const { return room.has_value(); }
    const std::string& roomName() const;
    bool isHost() const;
    const Member* localMember() const;
    const Member* hostMember() const;
    const Member* findMember(int number) const;
    std::vector<Member> otherMembers() const;

    // [Events and screens]
    void raiseEvent(std::uint8_t code, EventPayload content, Receivers receivers);
    // Loads a screen on this device; the host of an online room with automatic sync brings the others.
    void loadScreen(const std::string& screenName);
    void setAutomaticallySyncScreen(bool on) { syncScreens = on; }
    bool automaticallySyncScreen() const { return syncScreens; }

    // [Pacing what arrives] While `ready` says no, what has arrived waits for a later frame: a device that
    // takes its place back in a fresh run hands the room's replay over only as fast as its game can act on
    // it. Empty: everything at once.
    void holdDeliveriesUntil(std::function<bool()> ready) { deliveryGate = std::move(ready); }
    // Arrived and not yet handed over.
    std::size_t deliveriesWaiting() const { return arrived.size(); }

    // [What the connection receives]
    // A line of the device's log, for what the connection does on its own (reconnecting, redirects).
    void note(const std::string& line);
    const std::string& activeScreenName() const;
    void receiveConnectedToMaster();
    // `why`: what went wrong, in a few words for the player ("the server's certificate is not trusted");
    // empty when the cause says it all.
    void receiveDisconnected(DisconnectCause cause, std::string why = {});
    void receiveRoomCreated(std::string name, std::vector<Member> members);
    void receiveCreateRoomFailed(short code, std::string message);
    void receiveRoomJoined(std::string name, std::vector<Member> members);
    void receiveJoinRoomFailed(short code, std::string message);
    void receiveLeftRoom();
    void receiveMemberEntered(Member member);
    // `placeKept`: the room keeps the place (for `keptForMs`, or for the room's player time-to-live when
    // nobody said); `saidLeave`: the member left on purpose rather than dropped.
    void receiveMemberLeft(int number, bool placeKept, std::optional<std::int64_t> keptForMs = std::nullopt,
                           bool saidLeave = false);
    // The real time on this device's clock at which a place kept for `keptForMs` goes: by default, the
    // player time-to-live of the room this device created, or the lobby's.
    double placeDeadline(std::optional<std::int64_t> keptForMs) const;
    void receiveConnectionInterrupted(DisconnectCause cause);
    // The place taken back after an interruption, with the room's members as they are now.
    void receiveRoomRejoined(std::string name, std::vector<Member> members);
    void receiveHostChanged(int number);
    void receiveNicknameChanged(int number, std::string nickname);
    void receiveEvent(std::uint8_t code, EventPayload content, int sender);
    void receiveScreenLoad(std::string screenName);

private:
    struct Room {
        std::string name;
        std::vector<Member> members;  // isHost marks the host as the game sees it (see receiveHostChanged)
        int relayHost = 0;            // the host as the relay sees it
    };
    static Room makeRoom(std::string name, std::vector<Member> members);
    void setHost(int number);

    void report(const std::function<void(RoomListener&)>& call);
    void deliverLater(std::function<void()> delivery);
    void deliverArrived();
    void enterOfflineRoom(const std::string& name);
    // Why a create or join cannot be asked for now.
    std::string notReadyForARoom() const;

    engine::App& app;
    std::uint64_t hookId;
    std::vector<RoomListener*> listeners;
    bool offline = false;
    bool connected = false;
    bool interrupted = false;
    RoomSettings createdWith;  // the settings of the last room this device created
    bool syncScreens = false;
    std::string version_;
    std::string nick;
    std::string lastDisconnectReason;
    std::optional<Room> room;
    std::unique_ptr<RoomConnection> link;
    std::vector<std::function<void()>> arrived;
    std::function<bool()> deliveryGate;
};

// The room service of a device (every App of the game has one).
Multiplayer& multiplayer(engine::App& app);

}  // namespace net
