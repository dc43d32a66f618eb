#pragma once
// The messages of the room protocol (docs/protocol.md), as plain values. Each WebSocket text message is
// one JSON object whose "op" names the message; Codec.h turns these values into that text and back.
// Nothing here touches a socket: the relay and the game's client share these types.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "net/wire/GameEvent.h"

namespace net::wire {

// The protocol this code speaks; a client says which one it speaks in hello. Version 2 adds the fields
// and messages marked "v2" below; a relay never sends them on a connection that speaks version 1.
inline constexpr int protocolVersion = 2;

// [Limits] Everything a peer sends is checked against these before it is believed.
inline constexpr std::size_t maxMessageBytes = 4096;  // larger messages close the connection (1009)
inline constexpr std::size_t maxNicknameCharacters = 32;
inline constexpr std::size_t maxRoomNameCharacters = 32;  // 1 to 32 of A-Z and 0-9
inline constexpr std::size_t maxVersionCharacters = 32;   // 1 to 32 printable ASCII characters
inline constexpr std::size_t maxScreenNameCharacters = 64;  // 1 to 64 of A-Z, a-z, 0-9, '_', '-', '.'
inline constexpr std::size_t maxEventTexts = 128;
inline constexpr std::size_t maxEventTextCharacters = 64;
inline constexpr std::size_t maxMessageTextCharacters = 200;  // an error's message
inline constexpr int minMaxPlayers = 1;
inline constexpr int maxMaxPlayers = 16;
inline constexpr int minEventCode = 1;
inline constexpr int maxEventCode = 199;
inline constexpr std::size_t tokenHexDigits = 32;  // 128 random bits
inline constexpr std::size_t maxUrlCharacters = 256;  // a redirect's url
// Event numbers stay exact in every JSON reader, doubles included.
inline constexpr std::int64_t maxEventSeq = (std::int64_t{1} << 53) - 1;
inline constexpr std::int64_t maxTtlMs = 2147483647;
// A relay keeps at most this many of a room's events for replay (and fewer when they are large).
inline constexpr std::size_t maxKeptEvents = 512;

// [Error codes] carried by error {request, code, message}
inline constexpr int errorInvalidRequest = -2;      // malformed, unknown op, bad field, not in a room, not the host
inline constexpr int errorTooManyFailedJoins = -3;  // this address failed to join too often; wait a minute
inline constexpr int errorAtCapacity = 32757;       // the relay's connection or room limit
inline constexpr int errorClosing = 32756;          // v2: a create on a draining relay that knows no other relay
inline constexpr int errorNoSuchRoom = 32758;
inline constexpr int errorRoomFull = 32765;        // inactive members hold their places too
inline constexpr int errorRoomExists = 32766;

// [Client to relay]

struct Hello {
    std::string version;   // the game version: rooms of different versions never meet
    std::string nickname;  // may be empty
    int protocol = 1;      // = 1 // absent in the message means 1
};

struct SetNickname {
    std::string nickname;
};

struct CreateRoom {
    std::string room;
    int maxPlayers = 2;
    std::int64_t playerTtlMs = 0;     // 0 to 2^31-1; the relay caps it
    std::int64_t emptyRoomTtlMs = 0;  // 0 to 2^31-1; the relay caps it
};

struct JoinRoom {
    std::string room;
};

struct RejoinRoom {
    std::string room;
    std::string token;  // the welcome token of the connection that held the place
    // v2: the seq of the last event this client received in the room, 0 when none. The relay replays
    // what came after it; absent, nothing is replayed (as in version 1).
    std::optional<std::int64_t> lastSeq{};
};

struct LeaveRoom {
    bool inactive = false;  // keep the place as an inactive member
};

struct SendEvent {
    int code = 0;
    Receivers to = Receivers::all;
    EventPayload data;
};

struct LoadScreen {
    std::string name;
};

using ClientMessage = std::variant<Hello, SetNickname, CreateRoom, JoinRoom, RejoinRoom, LeaveRoom, SendEvent, LoadScreen>;

// [Relay to client]

struct Welcome {
    std::string token;  // secret: lets this client take its place back with rejoin
    int protocol = 1;   // the protocol the relay speaks on this connection
};

struct RoomMember {
    int actor = 0;
    std::string nickname;
    bool active = true;
    std::optional<std::int64_t> ttlMs{};  // v2, inactive members only: how long its place is still kept
};

// v2: what a joined says about the room's events. The `replayed` event messages right after joined are
// the replay of what the rejoining client missed (0 after create and join).
struct JoinedEvents {
    std::int64_t seq = 0;       // the seq of the room's last event so far, 0 when none
    int replayed = 0;           // event messages that follow as the replay
    bool replayComplete = true; // false when the relay no longer kept some of what was missed
};

struct Joined {
    std::string room;
    int actor = 0;  // this client's number in the room
    int host = 0;
    std::vector<RoomMember> members;  // this client included, in actor order
    std::string screen;               // the host's last screen, empty when none was loaded
    std::optional<JoinedEvents> events{};  // v2
};

struct Entered {
    int actor = 0;
    std::string nickname;
};

// v2: why a member left.
enum class Departure {
    left,     // it said leave
    dropped,  // its connection went
    expired,  // its kept place ran out (inactive is then false)
};

struct MemberLeft {
    int actor = 0;
    bool inactive = false;  // the place is kept for the room's player time-to-live
    std::optional<std::int64_t> ttlMs{};  // v2, when inactive: how long the place is kept
    std::optional<Departure> reason{};    // v2
};

struct HostChanged {
    int host = 0;
};

struct NicknameChanged {
    int actor = 0;
    std::string nickname;
};

struct EventArrived {
    int code = 0;
    int from = 0;
    EventPayload data;
    std::optional<std::int64_t> seq{};  // v2: the event's number in its room, from 1, one more for every event
};

struct ScreenChanged {
    std::string name;
};

struct Left {};

// v2: the answer to a create, join or rejoin that this relay does not serve: another relay holds the room,
// or this one takes no new rooms. The client connects to `url` and sends the same request there.
struct Redirect {
    std::string request;  // "create", "join" or "rejoin"
    std::string room;
    std::string url;      // ws://HOST:PORT or wss://HOST:PORT
};

struct Error {
    std::string request;  // the op that failed, empty when the message could not be read
    int code = 0;
    std::string message;
};

using ServerMessage = std::variant<Welcome, Joined, Entered, MemberLeft, HostChanged, NicknameChanged, EventArrived,
                                   ScreenChanged, Left, Error, Redirect>;

// The "op" of a message as it stands on the wire ("hello", "event", "memberLeft", ...).
const char* opName(const ClientMessage& message);
const char* opName(const ServerMessage& message);

// The wire name of a receiver choice ("all", "others", "host").
const char* receiversName(Receivers receivers);

// The wire name of a departure ("left", "dropped", "expired").
const char* departureName(Departure departure);

}  // namespace net::wire
