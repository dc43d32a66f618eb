#pragma once
// RoomDirectory: the rooms of one relay and the connections that said hello, as plain logic with no
// sockets. A connection is a number here; what the logic has to say goes out through RoomEvents, so a
// test can record it and the server can encode each message once and queue it for its receivers.
//
// Rules held here:
//   - Rooms are keyed by game version and name: clients of different versions never meet.
//   - Actors are numbered from 1 in each room and never reused there; members are kept in actor order.
//   - A member is active (held by a connection) or inactive (its place kept until its time-to-live ends).
//     Inactive members count toward maxPlayers.
//   - The host is actor 1 at first. When the host goes, the active member with the lowest number takes
//     over; with nobody active the host stays, and the next member to join or rejoin becomes host.
//   - A room with no active member lives for its empty-room time-to-live (0: it goes at once); a room that
//     nobody but its creator ever entered, for at most the limits' maxUnjoinedRoomTtl.
//   - Everything that happens to a room happens inside one call, and each call emits its messages in
//     the order the members must see them: the requester's answer first, then what the others get.
//   - Every event gets the room's next number (seq). The room keeps its events since the host's last
//     screen load, within the limits' bounds, so that a rejoin can replay what its place missed.
//   - Messages go out in the newest protocol's form; the server writes them in each receiver's
//     (asProtocol in Versions.h).
//
// Requests return the refusal to answer with, or nothing when they were carried out. A refused request
// changes nothing. Time comes in from the caller, so tests step it by hand.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/wire/Messages.h"
#include "relay/ReplayLog.h"
#include "relay/SharedText.h"
#include "relay/StoredRoom.h"

namespace relay {

using ConnectionId = std::uint64_t;
using TimePoint = std::chrono::steady_clock::time_point;

struct RoomKey {
    std::string version;
    std::string name;
    auto operator<=>(const RoomKey&) const = default;
};

enum class RoomRemoval {
    expired,  // its empty-room time-to-live ran out
    emptied,  // the last active member went and the room keeps nobody's place
    takenOn,  // another relay took it on from its stored state (giveUpRoom)
};

const char* removalName(RoomRemoval removal);

// What the room logic tells the world. Calls come from inside the directory's own calls, which must not
// be re-entered from them.
class RoomEvents {
public:
    virtual ~RoomEvents() = default;
    // One message for one or more connections, in order.
    virtual void deliver(const std::vector<ConnectionId>& receivers, const net::wire::ServerMessage& message) = 0;
    // An event, with the text of its newest protocol's form that the room keeps too: written once, it can
    // be shared by the receivers of that protocol.
    virtual void deliverEvent(const std::vector<ConnectionId>& receivers, const net::wire::EventArrived& event,
                              const SharedText& newestForm) {
        (void)newestForm;
        deliver(receivers, event);
    }
    // The replay after a rejoin's joined: at most the kept events' bound, queued whatever the
    // connection's write queue limit (a replay is one burst the client asked for). The events come in the
    // newest protocol's form, which is the only one that asks for a replay.
    virtual void replay(ConnectionId connection, const std::vector<SharedText>& events) = 0;
    // Another connection took this connection's place with rejoin: close it (1008 "replaced"). Its place
    // has already moved, so its later removal is not a departure.
    virtual void replaced(ConnectionId connection) = 0;
    virtual void roomCreated(const RoomKey& key) = 0;
    // With changes tracked: the first change since they were last taken (takeChanges).
    virtual void roomStateChanged() {}
    virtual void roomRemoved(const RoomKey& key, RoomRemoval removal) = 0;
};

// A room taken on from its stored form waits at least this long for its members to come back.
inline constexpr std::chrono::milliseconds restoredRoomGrace{10000};

struct RoomLimits {
    std::size_t maxRooms = 10000;
    std::chrono::milliseconds maxPlayerTtl{3900000};
    std::chrono::milliseconds maxEmptyRoomTtl{3900000};
    std::size_t keptEvents = net::wire::maxKeptEvents;  // = 512 // events a room keeps for replay
    std::size_t keptEventBytes = 12288;                 // = 12 KiB // and the memory they hold (ReplayLog)
    // = 60 s // caps the empty-room time-to-live of a room that no second member ever joined
    std::chrono::milliseconds maxUnjoinedRoomTtl{60000};
};

// What changed in one room since the changes were last taken, for the room's state kept in Redis.
struct RoomChange {
    RoomKey key;
    bool removed = false;
    bool whole = false;               // the stored events are replaced by `events`: all the room keeps
    std::optional<std::string> room;  // roomText, when more than the events changed
    std::vector<ReplayLog::Event> events;  // kept since the last take, oldest first
    std::size_t keptEvents = 0;       // how many the room keeps now: the stored list is cut to as many
    std::int64_t lastSeq = 0;
    // Each place's token hash: a stored state that names one of them is this room's, wherever it is held.
    std::vector<std::string> placeHashes;
};

struct Refusal {
    int code = 0;
    std::string message;
};

using Outcome = std::optional<Refusal>;

// A connection past hello as the directory knows it, for another loop's directory to take on (LoopSet.h).
struct ClientRecord {
    std::string version;
    std::string nickname;
    std::string token;
    int protocol = 1;
};

class RoomDirectory {
public:
    RoomDirectory(RoomLimits limits, RoomEvents& events);
    RoomDirectory(const RoomDirectory&) = delete;
    RoomDirectory& operator=(const RoomDirectory&) = delete;
    ~RoomDirectory();

    // [Connections]
    // After hello: the connection may now use rooms of this game version.
    // `protocol` is the protocol version agreed in the welcome: from 2, a host whose connection drops keeps the
    // host's role while the room keeps its place (version 1 hands it on at once, as it always did).
    void addClient(ConnectionId connection, std::string version, std::string nickname, std::string token,
                   int protocol = 1);
    // The key of the room this connection would make or enter by that name, nothing before hello.
    std::optional<RoomKey> keyFor(ConnectionId connection, const std::string& room) const;
    bool hasRoom(const RoomKey& key, TimePoint now);
    std::vector<RoomKey> roomKeys() const;
    // Each room with the number of its last event.
    std::vector<std::pair<RoomKey, std::int64_t>> roomSeqs() const;
    // The connection is gone. In a room it counts as leave {inactive: true}, unless it was replaced.
    void removeClient(ConnectionId connection, TimePoint now);
    bool hasClient(ConnectionId connection) const { return clients.contains(connection); }
    bool isInRoom(ConnectionId connection) const;
    // A connection in no room leaves this directory without a word to anyone; nothing when it is unknown
    // or in a room.
    std::optional<ClientRecord> takeClient(ConnectionId connection);

    // [Requests] The answers go to the requester through RoomEvents.
    Outcome createRoom(ConnectionId connection, const net::wire::CreateRoom& request, TimePoint now);
    Outcome joinRoom(ConnectionId connection, const net::wire::JoinRoom& request, TimePoint now);
    Outcome rejoinRoom(ConnectionId connection, const net::wire::RejoinRoom& request, TimePoint now);
    Outcome leaveRoom(ConnectionId connection, const net::wire::LeaveRoom& request, TimePoint now);
    Outcome sendEvent(ConnectionId connection, const net::wire::SendEvent& request);
    Outcome loadScreen(ConnectionId connection, const net::wire::LoadScreen& request);
    void setNickname(ConnectionId connection, const net::wire::SetNickname& request);

    // [Stored state] From trackChanges() on, every change to a room is recorded until takeChanges() hands it
    // over; `wallNowMs` is what `now` is on the wall clock, which the stored times are in.
    void trackChanges() { tracking = true; }
    bool hasChanges() const { return !changedRooms.empty(); }
    std::vector<RoomChange> takeChanges(TimePoint now, std::int64_t wallNowMs);
    // Its stored form was lost (Redis forgot it, or a write failed): the next take gives it whole.
    void storeWhole(const RoomKey& key);
    // A room taken on from its stored form, every member away (their connections went with the relay that
    // held it); false when a room of that key is here already or the relay holds all the rooms it may.
    bool restoreRoom(const RoomKey& key, StoredRoom stored, TimePoint now, std::int64_t wallNowMs);
    // Another relay took the room on while this one was taken for dead: what is here of it is behind, and
    // must say nothing more. It goes at once, with no word to its members and nothing of it stored (the
    // stored state is the other relay's now); its members' connections are handed back, to be closed, so that
    // their clients come back and are sent to the room's holder. Nothing when no such room is here.
    std::optional<std::vector<ConnectionId>> giveUpRoom(const RoomKey& key);

    // [Time] Removes inactive members and empty rooms whose time is up.
    void expire(TimePoint now);

    std::size_t roomCount() const { return rooms.size(); }
    std::size_t clientCount() const { return clients.size(); }

private:
    struct Member {
        int actor = 0;
        std::optional<ConnectionId> connection;  // none while inactive
        std::string nickname;
        std::string tokenHash;  // TokenHash.h
        TimePoint inactiveUntil{};
        std::int64_t joinedAfter = 0;  // the room's last seq when this member first joined: no replay of older
        int protocol = 1;              // of its latest connection
        bool hostWhileAway = false;    // a dropped host whose role waits for its return (protocol 2)
    };

    struct Room {
        RoomKey key;
        int maxPlayers = 2;
        std::chrono::milliseconds playerTtl{0};
        std::chrono::milliseconds emptyRoomTtl{0};
        int host = 1;
        int nextActor = 1;
        std::string screen;
        std::vector<Member> members;  // in actor order
        std::optional<TimePoint> emptyUntil;  // set while no member is active
        bool joinedOnce = false;              // a second member came in at least once

        // [Events]
        std::int64_t lastSeq = 0;
        ReplayLog kept;

        // [Stored state] What the next takeChanges() hands over.
        bool listedAsChanged = false;
        bool changedMore = false;  // more than the events
        bool changedWhole = false;
        std::vector<ReplayLog::Event> unstored;
    };

    struct Client {
        std::string version;
        int protocol = 1;
        std::string nickname;
        std::string token;
        Room* room = nullptr;
        int actor = 0;
    };

    Client* clientOf(ConnectionId connection);
    Room* liveRoom(const RoomKey& key, TimePoint now);
    Member* memberOf(Room& room, int actor);
    std::vector<ConnectionId> activeConnections(const Room& room, std::optional<ConnectionId> except = {}) const;
    // Nobody holds the host's role: its holder has no place, or is away without keeping the role.
    bool hostRoleFree(const Room& room) const;

    void seat(ConnectionId connection, Client& client, Room& room, Member& member);
    void answerJoined(ConnectionId connection, const Room& room, int actor, TimePoint now,
                      net::wire::JoinedEvents events);
    // The kept events the place of `member` should get after `lastSeq`, and whether none of them is lost.
    std::vector<SharedText> missedBy(const Room& room, const Member& member, std::int64_t lastSeq,
                                     bool& complete) const;
    void takeHostIfAbsent(Room& room, int actor, ConnectionId connection);
    // The member's connection went (leave or drop); keepPlace asks for an inactive member.
    void vacate(Room& room, int actor, bool keepPlace, net::wire::Departure reason, TimePoint now);
    void expireRoom(Room& room, TimePoint now);
    void removeRoom(const RoomKey& key, RoomRemoval removal);
    // [Stored state]
    void noteChange(Room& room, bool more);
    StoredRoom storedFormOf(const Room& room, TimePoint now, std::int64_t wallNowMs) const;

    RoomLimits limits;
    RoomEvents& events;
    std::map<RoomKey, std::unique_ptr<Room>> rooms;
    std::unordered_map<ConnectionId, Client> clients;
    bool tracking = false;
    std::vector<RoomKey> changedRooms;  // in the order they first changed; removed ones too
};

}  // namespace relay
