#pragma once
// RoomConnection: the wire side of online play. The room service drives it, and it hands what arrives
// from the room server back through Multiplayer's receive operations (on the frame thread).

#include <cstdint>
#include <string>

#include "net/wire/GameEvent.h"

namespace net {

struct RoomSettings {
    std::uint8_t maxPlayers = 0;     // = 0 // no limit
    std::int32_t playerTtlMs = 0;    // how long a member who dropped keeps its place
    std::int32_t emptyRoomTtlMs = 0; // how long an empty room stays
};

// The player time-to-live of a room whose settings this device did not make and whose relay did not say
// it: the one the game's lobby gives every room.
inline constexpr std::int32_t assumedPlayerTtlMs = 300000;

class RoomConnection {
public:
    virtual ~RoomConnection() = default;
    virtual void connect(const std::string& gameVersion, const std::string& nickname) = 0;
    virtual void disconnect() = 0;
    virtual void setNickname(const std::string& nickname) = 0;
    virtual void createRoom(const std::string& name, const RoomSettings& settings) = 0;
    virtual void joinRoom(const std::string& name) = 0;
    virtual void leaveRoom(bool becomeInactive) = 0;
    virtual void sendEvent(std::uint8_t code, const EventPayload& content, Receivers receivers) = 0;
    // The host's screen load, for the members that follow it.
    virtual void sendScreenLoad(const std::string& screenName) = 0;
    // Moves what has arrived into the room service; called once a frame.
    virtual void poll() = 0;
};

}  // namespace net
