#pragma once
// RoomListener: the reports of the room service. A listener overrides the ones it wants; every report
// is delivered on the frame thread.

#include <cstdint>
#include <string>

#include "net/wire/GameEvent.h"
#include "net/Member.h"

namespace net {

// Why the connection ended.
enum class DisconnectCause {
    disconnectByClient,   // this device asked for it
    exceptionOnConnect,   // the connection attempt failed, a failed name lookup of the server included
    maxConcurrentUsers,   // the service is at its concurrent-user limit
    serverTimeout,
    clientTimeout,
    disconnectByServer,
    exception,
    // The relay closed the connection going away (1001): it is stopping, for good or to restart.
    serverShutdown,
    // The room server is gone for good, and the room with it: it went away, or nothing answers where it
    // was, and it did not come back within seconds.
    serverGone,
    // The room server came back after going away, but without the room: the match in it is lost.
    serverRestarted,
};

const char* causeName(DisconnectCause cause);

// Failure codes of room creation and joining: the relay's own (docs/protocol.md), and one of this device.
inline constexpr short errorGameDoesNotExist = 32758;
inline constexpr short errorMaxConcurrentUsers = 32757;
inline constexpr short errorServerClosing = 32756;  // a create on a draining relay that knows no other one
inline constexpr short errorRoomFull = 32765;       // inactive members hold their places too
inline constexpr short errorRoomNameTaken = 32766;
inline constexpr short errorInvalidRequest = -2;
inline constexpr short errorTooManyFailedJoins = -3;
inline constexpr short errorNotConnected = 3;        // asked before the connection was there

class RoomListener {
public:
    virtual void onConnectedToMaster() {}
    virtual void onDisconnected(DisconnectCause) {}
    virtual void onCreatedRoom() {}
    virtual void onCreateRoomFailed(short /*code*/, const std::string& /*message*/) {}
    virtual void onJoinedRoom() {}
    virtual void onJoinRoomFailed(short /*code*/, const std::string& /*message*/) {}
    virtual void onLeftRoom() {}
    virtual void onPlayerEnteredRoom(const Member&) {}
    // The member left for good: it said leave, or its kept place ran out.
    virtual void onPlayerLeftRoom(const Member&) {}
    // [Connections that drop and come back]
    // Another member's connection dropped; the room keeps its place until `Member::placeKeptUntil`.
    virtual void onPlayerAway(const Member&) {}
    // A member that was away took its place back.
    virtual void onPlayerReturned(const Member&) {}
    // This device's connection dropped while it was in a room. The room is kept here and the connection
    // tries again, taking the place back with its token; onReconnected or onDisconnected follows.
    virtual void onConnectionInterrupted(DisconnectCause) {}
    // Back in the room after an interruption; what was missed meanwhile arrives as events after this.
    virtual void onReconnected() {}
    // `sender` is the sending member as the room knew it when the event arrived, so an event is handed over
    // from its sender even if that member has left since (or stopped being the host); it is none when no
    // member of the room sent the event.
    virtual void onEvent(std::uint8_t /*code*/, const EventPayload& /*content*/, int /*senderId*/,
                         const Member* /*sender*/) {}

protected:
    ~RoomListener() = default;
};

}  // namespace net
