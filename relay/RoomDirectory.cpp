/*
 * Keeps the rooms, their members and the clients past hello, and answers the requests that change
 * them, sending the results out through RoomEvents. A client points at its room and carries its
 * actor number; the member in that room carries the connection, so both sides must change
 * together. seat() ties them, and vacate() or expireRoom() frees places, hands on the host role
 * and ends empty rooms. Time is passed in by the caller and applied whenever a room is looked up
 * or swept. With tracking on, changed rooms are listed until takeChanges() collects them, and
 * restoreRoom() builds a room from such stored state.
 */
#include "relay/RoomDirectory.h"

#include <algorithm>

#include "net/wire/Codec.h"
#include "relay/TokenHash.h"

namespace relay {

namespace wire = net::wire;

const char* removalName(RoomRemoval removal) {
    switch (removal) {
        case RoomRemoval::expired: return "expired";
        case RoomRemoval::emptied: return "emptied";
        case RoomRemoval::takenOn: return "taken on by another relay";
    }
    // Reached when the value is none of the listed ones, which a cast to the enum could produce.
    return "expired";
}

namespace {

Refusal invalid(std::string message) { return {wire::errorInvalidRequest, std::move(message)}; }

Refusal noSuchRoom() { return {wire::errorNoSuchRoom, "no room of that name"}; }

// Every byte is looked at whatever the others are, so the time taken tells nothing of how much of a guessed
// token's hash was right.
bool tokensMatch(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // Collects the differing bits of all bytes, so one mismatch anywhere leaves it nonzero: 0x41
    // against 0x43 adds 0x02, and no later equal byte clears that again.
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

}  // namespace

RoomDirectory::RoomDirectory(RoomLimits limits, RoomEvents& events) : limits(limits), events(events) {}

RoomDirectory::~RoomDirectory() = default;

// [Connections]

void RoomDirectory::addClient(ConnectionId connection, std::string version, std::string nickname, std::string token,
                              int protocol) {
    // Overwrites whatever record the connection had and starts it outside any room, so the
    // connection must not hold a place at this point.
    clients[connection] = Client{std::move(version), protocol, std::move(nickname), std::move(token), nullptr, 0};
}

// Room and actor are copied out before the record is erased, since vacate() needs them afterwards.
// The place is kept if the room's playerTtl allows it. An unknown connection is ignored.
void RoomDirectory::removeClient(ConnectionId connection, TimePoint now) {
    const auto found = clients.find(connection);
    if (found == clients.end()) return;
    Room* room = found->second.room;
    const int actor = found->second.actor;
    clients.erase(found);
    if (room) vacate(*room, actor, true, wire::Departure::dropped, now);
}

std::optional<RoomKey> RoomDirectory::keyFor(ConnectionId connection, const std::string& room) const {
    const auto found = clients.find(connection);
    if (found == clients.end()) return std::nullopt;
    // The client's version is part of the key, so clients of different versions can use the same
    // room name without meeting.
    return RoomKey{found->second.version, room};
}

bool RoomDirectory::hasRoom(const RoomKey& key, TimePoint now) { return liveRoom(key, now) != nullptr; }

// Nothing is expired here, so a room whose time ran out since the last sweep is still listed,
// unlike in hasRoom().
std::vector<RoomKey> RoomDirectory::roomKeys() const {
    std::vector<RoomKey> keys;
    keys.reserve(rooms.size());
    for (const auto& [key, room] : rooms) keys.push_back(key);
    return keys;
}

std::vector<std::pair<RoomKey, std::int64_t>> RoomDirectory::roomSeqs() const {
    std::vector<std::pair<RoomKey, std::int64_t>> seqs;
    seqs.reserve(rooms.size());
    for (const auto& [key, room] : rooms) seqs.emplace_back(key, room->lastSeq);
    return seqs;
}

bool RoomDirectory::isInRoom(ConnectionId connection) const {
    const auto found = clients.find(connection);
    return found != clients.end() && found->second.room != nullptr;
}

// Hands over the record of a client that is in no room and forgets it here. A client in a room is
// refused, because its room's member still names this connection.
std::optional<ClientRecord> RoomDirectory::takeClient(ConnectionId connection) {
    const auto found = clients.find(connection);
    if (found == clients.end() || found->second.room) return std::nullopt;
    Client& client = found->second;
    ClientRecord record{std::move(client.version), std::move(client.nickname), std::move(client.token), client.protocol};
    clients.erase(found);
    return record;
}

// [Requests]

Outcome RoomDirectory::createRoom(ConnectionId connection, const wire::CreateRoom& request, TimePoint now) {
    Client* client = clientOf(connection);
    if (!client) return invalid("say hello first");
    if (client->room) return invalid("already in a room; leave it first");
    RoomKey key{client->version, request.room};
    // Looked up before the count is checked: this may expire an old room of the same name, which
    // frees both the name and a slot under maxRooms.
    const Room* existing = liveRoom(key, now);
    if (rooms.size() >= limits.maxRooms) return Refusal{wire::errorAtCapacity, "the relay holds all the rooms it may"};
    if (existing) return Refusal{wire::errorRoomExists, "a room of that name exists"};

    auto made = std::make_unique<Room>();
    Room& room = *made;
    room.key = key;
    room.maxPlayers = request.maxPlayers;
    // A negative wish counts as 0 and a long one is cut to the limit. With 0 no place is kept for
    // a member who goes.
    room.playerTtl = std::min(std::chrono::milliseconds(std::max<std::int64_t>(request.playerTtlMs, 0)),
                              limits.maxPlayerTtl);
    room.emptyRoomTtl = std::min(std::chrono::milliseconds(std::max<std::int64_t>(request.emptyRoomTtlMs, 0)),
                                 limits.maxEmptyRoomTtl);
    // The map takes over the pointer, not the Room itself, so `room` stays valid after the move.
    rooms.emplace(key, std::move(made));
    events.roomCreated(room.key);
    noteChange(room, true);
    // A new room is stored in full, so state left from an earlier room of the same name is not
    // mixed with it.
    room.changedWhole = true;

    room.members.push_back(
        Member{room.nextActor++, connection, client->nickname, hashToken(client->token), {}, 0, client->protocol});
    room.host = room.members.back().actor;
    client->room = &room;
    client->actor = room.host;
    answerJoined(connection, room, room.host, now, wire::JoinedEvents{0, 0, true});
    return std::nullopt;
}

Outcome RoomDirectory::joinRoom(ConnectionId connection, const wire::JoinRoom& request, TimePoint now) {
    Client* client = clientOf(connection);
    if (!client) return invalid("say hello first");
    if (client->room) return invalid("already in a room; leave it first");
    Room* room = liveRoom(RoomKey{client->version, request.room}, now);
    if (!room) return noSuchRoom();
    if (room->members.size() >= static_cast<std::size_t>(room->maxPlayers)) {
        // A place kept for a member who dropped frees up when it runs out: the one who waits is told when.
        std::optional<TimePoint> soonest;
        // Members who are connected have no end to wait for and are skipped. If nobody is away,
        // the refusal names no time.
        for (const Member& member : room->members)
            if (!member.connection && (!soonest || member.inactiveUntil < *soonest)) soonest = member.inactiveUntil;
        if (!soonest) return Refusal{wire::errorRoomFull, "the room is full"};
        // Rounded up so that the one who waits does not come too early: 2300 ms left is told as 3
        // s.
        const auto left = std::chrono::ceil<std::chrono::seconds>(std::max(*soonest - now, TimePoint::duration::zero()));
        return Refusal{wire::errorRoomFull,
                       "the room is full: a player's place is kept for " + std::to_string(left.count()) + " s"};
    }

    // True if the host is gone for good, or away without having kept the role; the newcomer then
    // becomes host. A host of protocol 2 that merely dropped still holds it.
    const bool hostAbsent = hostRoleFree(*room);
    room->joinedOnce = true;
    noteChange(*room, true);
    // The last value is joinedAfter: a later rejoin replays nothing sent before this member came.
    // The member starts without a connection, which seat() fills in along with the protocol.
    room->members.push_back(
        Member{room->nextActor++, std::nullopt, client->nickname, hashToken(client->token), {}, room->lastSeq});
    const int actor = room->members.back().actor;
    seat(connection, *client, *room, room->members.back());
    if (hostAbsent) room->host = actor;
    answerJoined(connection, *room, actor, now, wire::JoinedEvents{room->lastSeq, 0, true});
    if (const auto others = activeConnections(*room, connection); !others.empty()) {
        events.deliver(others, wire::Entered{actor, client->nickname});
        if (hostAbsent) events.deliver(others, wire::HostChanged{actor});
    }
    return std::nullopt;
}

Outcome RoomDirectory::rejoinRoom(ConnectionId connection, const wire::RejoinRoom& request, TimePoint now) {
    Client* client = clientOf(connection);
    if (!client) return invalid("say hello first");
    if (client->room) return invalid("already in a room; leave it first");
    Room* room = liveRoom(RoomKey{client->version, request.room}, now);
    if (!room) return noSuchRoom();
    Member* member = nullptr;
    const std::string tokenHash = hashToken(request.token);
    // The comparison stands before the test of `member`, so every place is compared even after a
    // match is found. Of several matches the first counts.
    for (Member& candidate : room->members)
        if (tokensMatch(candidate.tokenHash, tokenHash) && !member) member = &candidate;
    if (!member) return Refusal{wire::errorNoSuchRoom, "no place in that room for that token"};

    const int actor = member->actor;
    // Read before seat() overwrites it; it tells a place taken over from a live connection apart
    // from one that was away.
    const std::optional<ConnectionId> previous = member->connection;
    // A returning member whose actor number is still the host's simply goes on as host, so no
    // HostChanged is sent for it.
    const bool hostAbsent = hostRoleFree(*room) && actor != room->host;
    if (previous) {
        // The place moves without a departure: the others see nothing, the old connection is closed.
        if (Client* old = clientOf(*previous)) old->room = nullptr;
        events.replaced(*previous);
    }
    noteChange(*room, true);
    // The place now answers to the token of the connection that took it, so the next rejoin has to
    // present that one and not the token used here.
    member->tokenHash = hashToken(client->token);
    member->nickname = client->nickname;
    seat(connection, *client, *room, *member);
    if (hostAbsent) room->host = actor;
    bool complete = true;
    std::vector<SharedText> missed;
    // A request without lastSeq gets no replay, and its answer says 0 missed and complete.
    if (request.lastSeq) missed = missedBy(*room, *member, *request.lastSeq, complete);
    // The answer goes out ahead of the replay, since it announces how many missed events follow
    // and whether the bounds dropped some of them.
    answerJoined(connection, *room, actor, now,
                 wire::JoinedEvents{room->lastSeq, static_cast<int>(missed.size()), complete});
    if (!missed.empty()) events.replay(connection, missed);
    if (const auto others = activeConnections(*room, connection); !others.empty()) {
        if (!previous) events.deliver(others, wire::Entered{actor, client->nickname});
        if (hostAbsent) events.deliver(others, wire::HostChanged{actor});
    }
    return std::nullopt;
}

Outcome RoomDirectory::leaveRoom(ConnectionId connection, const wire::LeaveRoom& request, TimePoint now) {
    Client* client = clientOf(connection);
    if (!client || !client->room) return invalid("not in a room");
    Room& room = *client->room;
    const int actor = client->actor;
    // Cleared before vacate(), which may destroy the room and would leave this pointer dangling.
    // `room` must not be used after that call either.
    client->room = nullptr;
    client->actor = 0;
    events.deliver({connection}, wire::Left{});
    vacate(room, actor, request.inactive, wire::Departure::left, now);
    return std::nullopt;
}

Outcome RoomDirectory::sendEvent(ConnectionId connection, const wire::SendEvent& request) {
    Client* client = clientOf(connection);
    if (!client || !client->room) return invalid("not in a room");
    Room& room = *client->room;
    std::vector<ConnectionId> receivers;
    switch (request.to) {
        case net::Receivers::all: receivers = activeConnections(room); break;
        case net::Receivers::others: receivers = activeConnections(room, connection); break;
        case net::Receivers::host:
            // Matches one member at most. If the host is away, nobody receives the event now, but
            // it is kept with the host's number, so the host gets it on its rejoin.
            for (const Member& member : room.members)
                if (member.actor == room.host && member.connection) receivers.push_back(*member.connection);
            break;
    }
    // Every accepted event takes the next number, even when nobody receives it. restoreRoom()
    // relies on this: a gap in the stored numbers means dropped events.
    const wire::EventArrived event{request.code, client->actor, request.data, ++room.lastSeq};
    // Written once: the receivers of the newest protocol and the kept events share the text.
    const SharedText text(wire::encode(wire::ServerMessage{event}));
    // Records who was host at this moment, because missedBy() must judge a host event by the host
    // of that time and not by a later one.
    ReplayLog::Event kept{text, room.lastSeq, client->actor, room.host, request.to};
    // Noted as a change before it is passed on, so that the event waits for its own write (Server.cpp).
    if (tracking) {
        room.unstored.push_back(kept);
        noteChange(room, false);
    }
    if (!receivers.empty()) events.deliverEvent(receivers, event, text);
    room.kept.keep(std::move(kept), limits.keptEvents, limits.keptEventBytes);
    return std::nullopt;
}

Outcome RoomDirectory::loadScreen(ConnectionId connection, const wire::LoadScreen& request) {
    Client* client = clientOf(connection);
    if (!client || !client->room) return invalid("not in a room");
    Room& room = *client->room;
    if (room.host != client->actor) return invalid("only the host loads screens");
    room.screen = request.name;
    // A screen load starts the match afresh: what came before it is of no use to a rejoin.
    room.kept.restart(room.lastSeq);
    noteChange(room, true);
    room.changedWhole = true;
    // A whole change copies the kept log instead of this list, and the events still waiting here
    // belong to the match that just ended.
    room.unstored.clear();
    if (const auto others = activeConnections(room, connection); !others.empty())
        events.deliver(others, wire::ScreenChanged{request.name});
    return std::nullopt;
}

void RoomDirectory::setNickname(ConnectionId connection, const wire::SetNickname& request) {
    Client* client = clientOf(connection);
    if (!client) return;
    // Kept in the client too, as the name it brings into the next room; the member's copy is the
    // one shown to those who join this room.
    client->nickname = request.nickname;
    if (!client->room) return;
    Room& room = *client->room;
    if (Member* member = memberOf(room, client->actor)) member->nickname = request.nickname;
    noteChange(room, true);
    if (const auto others = activeConnections(room, connection); !others.empty())
        events.deliver(others, wire::NicknameChanged{client->actor, request.nickname});
}

// [Time]

void RoomDirectory::expire(TimePoint now) {
    for (auto next = rooms.begin(); next != rooms.end();) {
        Room& room = *next->second;
        ++next;  // expireRoom may erase the room, and with it its iterator
        expireRoom(room, now);
    }
}

// [Inside]

RoomDirectory::Client* RoomDirectory::clientOf(ConnectionId connection) {
    const auto found = clients.find(connection);
    return found == clients.end() ? nullptr : &found->second;
}

RoomDirectory::Room* RoomDirectory::liveRoom(const RoomKey& key, TimePoint now) {
    const auto found = rooms.find(key);
    if (found == rooms.end()) return nullptr;
    // A room or place whose time ran out since the last sweep is gone already for whoever asks.
    Room* room = found->second.get();
    // May erase members or the whole room, so pointers to members from before this call are no
    // longer good, and `room` is returned only if the key is still there.
    expireRoom(*room, now);
    return rooms.contains(key) ? room : nullptr;
}

// Points into the room's member list, so it holds only until a member is added or removed. Null if
// the actor has no place.
RoomDirectory::Member* RoomDirectory::memberOf(Room& room, int actor) {
    const auto found = std::find_if(room.members.begin(), room.members.end(),
                                    [actor](const Member& member) { return member.actor == actor; });
    return found == room.members.end() ? nullptr : &*found;
}

// With `except` empty nobody is left out, since a member that has a connection never equals an
// empty optional.
std::vector<ConnectionId> RoomDirectory::activeConnections(const Room& room, std::optional<ConnectionId> except) const {
    std::vector<ConnectionId> connections;
    for (const Member& member : room.members)
        if (member.connection && member.connection != except) connections.push_back(*member.connection);
    return connections;
}

// The role is free when its holder has no place any more, or is away without hostWhileAway.
// room.host may therefore name an actor who is gone, until someone connected takes over.
bool RoomDirectory::hostRoleFree(const Room& room) const {
    for (const Member& member : room.members)
        if (member.actor == room.host) return !member.connection && !member.hostWhileAway;
    return true;
}

// Ties client and member together and undoes everything vacate() set for an absence. Clearing
// emptyUntil matters most: left in place, it would let expireRoom() end a room with players in it.
void RoomDirectory::seat(ConnectionId connection, Client& client, Room& room, Member& member) {
    member.connection = connection;
    member.inactiveUntil = {};
    member.protocol = client.protocol;
    member.hostWhileAway = false;
    room.emptyUntil.reset();
    client.room = &room;
    client.actor = member.actor;
}

void RoomDirectory::answerJoined(ConnectionId connection, const Room& room, int actor, TimePoint now,
                                 wire::JoinedEvents roomEvents) {
    wire::Joined joined{room.key.name, actor, room.host, {}, room.screen, roomEvents};
    joined.members.reserve(room.members.size());
    for (const Member& member : room.members) {
        wire::RoomMember entry{member.actor, member.nickname, member.connection.has_value()};
        // Only a member who is away has a time left, which is never told as less than 0.
        if (!member.connection)
            entry.ttlMs = std::max<std::int64_t>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(member.inactiveUntil - now).count());
        joined.members.push_back(std::move(entry));
    }
    events.deliver({connection}, joined);
}

std::vector<SharedText> RoomDirectory::missedBy(const Room& room, const Member& member, std::int64_t lastSeq,
                                                bool& complete) const {
    // Starts after the later of the two numbers: a member who joined after event 40 and reports 0
    // gets events from 41 on.
    return room.kept.missedBy(member.actor, std::max(lastSeq, member.joinedAfter), complete);
}

// Takes a member's connection away, with or without its place, tells those still connected, and
// passes on the host role. It may remove the room, so callers must not touch `room` afterwards.
void RoomDirectory::vacate(Room& room, int actor, bool keepPlace, wire::Departure reason, TimePoint now) {
    Member* member = memberOf(room, actor);
    if (!member) return;
    noteChange(room, true);
    const bool inactive = keepPlace && room.playerTtl.count() > 0;
    if (inactive) {
        member->connection.reset();
        member->inactiveUntil = now + room.playerTtl;
    } else {
        // The pointer's distance from the start of the list gives the index to erase. `member` no
        // longer points at this member after that, hence the checks of `inactive` before each
        // later use.
        room.members.erase(room.members.begin() + (member - room.members.data()));
    }
    // A host of protocol 2 whose connection dropped keeps the role while its place is kept: it is coming back
    // (its client reconnects by itself), its screen loads must still count, and events for the host wait for it
    // in the room's kept events. It passes on only when the host leaves or its place runs out.
    const bool keepsHostRole = inactive && reason == wire::Departure::dropped && member->protocol >= 2;
    if (inactive) member->hostWhileAway = keepsHostRole && actor == room.host;
    const auto active = activeConnections(room);
    wire::MemberLeft left{actor, inactive, std::nullopt, reason};
    if (inactive) left.ttlMs = room.playerTtl.count();
    if (!active.empty()) events.deliver(active, left);

    if (actor == room.host && !keepsHostRole) {
        // The first connected member in list order becomes host. If there is none, room.host keeps
        // the old number, and hostRoleFree() lets the next one to enter take the role.
        for (const Member& candidate : room.members) {
            if (!candidate.connection) continue;
            room.host = candidate.actor;
            events.deliver(active, wire::HostChanged{room.host});
            break;
        }
    }
    // From here until seat() clears it, emptyUntil runs, even if places are still kept. If it ends
    // before a place's own time, the place goes with the room.
    if (active.empty()) {
        // A room nobody else ever came into waits for no match: it was given up, or made to hold a name.
        const auto emptyRoomTtl =
            room.joinedOnce ? room.emptyRoomTtl : std::min(room.emptyRoomTtl, limits.maxUnjoinedRoomTtl);
        if (emptyRoomTtl.count() == 0)
            removeRoom(room.key, RoomRemoval::emptied);
        else
            room.emptyUntil = now + emptyRoomTtl;
    }
}

// Frees places whose time is up and then the room itself, if its own time is up. A time equal to
// `now` counts as run out. `room` may be destroyed on return.
void RoomDirectory::expireRoom(Room& room, TimePoint now) {
    std::vector<int> gone;
    std::erase_if(room.members, [&](const Member& member) {
        const bool expired = !member.connection && member.inactiveUntil <= now;
        if (expired) gone.push_back(member.actor);
        return expired;
    });
    if (!gone.empty()) {
        noteChange(room, true);
        const auto active = activeConnections(room);
        if (!active.empty())
            for (const int actor : gone)
                events.deliver(active, wire::MemberLeft{actor, false, std::nullopt, wire::Departure::expired});
        // A host that kept its role while away and never came back hands it to someone who is here.
        if (std::find(gone.begin(), gone.end(), room.host) != gone.end()) {
            // Looks among those who remain, as the expired members are already erased. With nobody
            // connected the role waits for the next one to enter.
            for (const Member& candidate : room.members) {
                if (!candidate.connection) continue;
                room.host = candidate.actor;
                events.deliver(active, wire::HostChanged{room.host});
                break;
            }
        }
    }
    // Losing the last kept place does not start this time: it has run since the last connection
    // went, and a seated member would have cleared it.
    if (room.emptyUntil && *room.emptyUntil <= now) removeRoom(room.key, RoomRemoval::expired);
}

// Drops a room that another relay has taken on, and returns the connections that were in it. Their
// clients stay known, in no room. Nothing means there was no such room; an empty list means that
// nobody in it was connected.
std::optional<std::vector<ConnectionId>> RoomDirectory::giveUpRoom(const RoomKey& key) {
    const auto found = rooms.find(key);
    if (found == rooms.end()) return std::nullopt;
    Room& room = *found->second;
    std::vector<ConnectionId> connections;
    for (const Member& member : room.members) {
        if (!member.connection) continue;
        connections.push_back(*member.connection);
        if (Client* client = clientOf(*member.connection)) {
            client->room = nullptr;
            client->actor = 0;
        }
    }
    // No change of it may be written: a removal would delete the state its holder now keeps.
    std::erase(changedRooms, key);
    const RoomKey removed = room.key;
    rooms.erase(found);
    events.roomRemoved(removed, RoomRemoval::takenOn);
    return connections;
}

void RoomDirectory::removeRoom(const RoomKey& key, RoomRemoval removal) {
    const auto found = rooms.find(key);
    if (found == rooms.end()) return;
    // The room goes before it is reported, and the key is copied out of it first.
    const RoomKey removed = found->second->key;
    rooms.erase(found);
    // The key is listed even if a change of the room is listed already; takeChanges() sorts out
    // the duplicates.
    if (tracking) {
        changedRooms.push_back(removed);
        // Signals only when the list stops being empty, so many changes before the next
        // takeChanges() cause one call.
        if (changedRooms.size() == 1) events.roomStateChanged();
    }
    events.roomRemoved(removed, removal);
}

}  // namespace relay

namespace relay {

// [Stored state]

void RoomDirectory::noteChange(Room& room, bool more) {
    if (!tracking) return;
    room.changedMore = room.changedMore || more;
    if (room.listedAsChanged) return;
    room.listedAsChanged = true;
    changedRooms.push_back(room.key);
    if (changedRooms.size() == 1) events.roomStateChanged();
}

void RoomDirectory::storeWhole(const RoomKey& key) {
    const auto found = rooms.find(key);
    if (found == rooms.end()) return;
    noteChange(*found->second, true);
    // Makes the next takeChanges() report the entire kept log instead of just the events added
    // since the last one.
    found->second->changedWhole = true;
}

// Empties the list of changed rooms and reports each key once, in its present state. `now` and
// `wallNowMs` must stand for the same moment, as times are converted between them.
std::vector<RoomChange> RoomDirectory::takeChanges(TimePoint now, std::int64_t wallNowMs) {
    std::vector<RoomChange> changes;
    changes.reserve(changedRooms.size());
    std::set<RoomKey> taken;
    for (RoomKey& key : changedRooms) {
        // A room that changed, was removed and was made again has its key in the list three times.
        // The first one reports the new room, whole because createRoom() marked it so, and the
        // others are skipped.
        if (!taken.insert(key).second) continue;
        const auto found = rooms.find(key);
        if (found == rooms.end()) {
            // Listed but no longer there: the change says that the room is gone and carries
            // nothing else.
            changes.push_back(RoomChange{std::move(key), true, false, std::nullopt, {}, 0, 0, {}});
            continue;
        }
        Room& room = *found->second;
        RoomChange change{std::move(key), false, room.changedWhole, std::nullopt, {}, room.kept.size(), room.lastSeq, {}};
        // When only events were added, the text is left out, so the stored text's lastSeq can lag
        // behind the stored events.
        if (room.changedMore || room.changedWhole) change.room = roomText(storedFormOf(room, now, wallNowMs));
        for (const Member& member : room.members) change.placeHashes.push_back(tokenHashText(member.tokenHash));
        if (room.changedWhole)
            change.events.assign(room.kept.kept().begin(), room.kept.kept().end());
        else
            change.events = std::move(room.unstored);
        room.unstored.clear();
        // Reset together with the list; a room still marked as listed would never be listed again.
        room.listedAsChanged = room.changedMore = room.changedWhole = false;
        changes.push_back(std::move(change));
    }
    changedRooms.clear();
    return changes;
}

StoredRoom RoomDirectory::storedFormOf(const Room& room, TimePoint now, std::int64_t wallNowMs) const {
    const auto wall = [&](TimePoint at) {
        // Turns a point in time into wall-clock milliseconds by its distance from `now`: 3 s ahead
        // at a wall time of 1,000,000 gives 1,003,000. restoreRoom() does the reverse with its own
        // pair of clocks.
        return wallNowMs + std::chrono::duration_cast<std::chrono::milliseconds>(at - now).count();
    };
    StoredRoom stored;
    stored.maxPlayers = room.maxPlayers;
    stored.playerTtlMs = room.playerTtl.count();
    stored.emptyRoomTtlMs = room.emptyRoomTtl.count();
    stored.host = room.host;
    stored.nextActor = room.nextActor;
    stored.screen = room.screen;
    stored.joinedOnce = room.joinedOnce;
    if (room.emptyUntil) stored.emptyUntilMs = wall(*room.emptyUntil);
    stored.lastSeq = room.lastSeq;
    stored.keptSince = room.kept.keptSince();
    for (const Member& member : room.members)
        stored.members.push_back(StoredMember{member.actor, member.nickname, member.tokenHash,
                                              member.connection.has_value(),
                                              member.connection ? 0 : wall(member.inactiveUntil), member.joinedAfter,
                                              member.protocol, member.hostWhileAway});
    return stored;
}

bool RoomDirectory::restoreRoom(const RoomKey& key, StoredRoom stored, TimePoint now, std::int64_t wallNowMs) {
    // An existing room is never overwritten, and maxRooms holds for restored rooms too.
    if (rooms.contains(key) || rooms.size() >= limits.maxRooms) return false;
    const auto local = [&](std::int64_t wallMs) { return now + std::chrono::milliseconds(wallMs - wallNowMs); };
    auto made = std::make_unique<Room>();
    Room& room = *made;
    room.key = key;
    room.maxPlayers = stored.maxPlayers;
    room.playerTtl = std::min(std::chrono::milliseconds(stored.playerTtlMs), limits.maxPlayerTtl);
    room.emptyRoomTtl = std::min(std::chrono::milliseconds(stored.emptyRoomTtlMs), limits.maxEmptyRoomTtl);
    room.host = stored.host;
    room.nextActor = stored.nextActor;
    room.screen = std::move(stored.screen);
    room.joinedOnce = stored.joinedOnce;
    // The stored text may be older than the last events, so the higher number wins: text at 40
    // with events up to 43 gives 43, and the next event becomes 44 instead of repeating a number.
    room.lastSeq = std::max(stored.lastSeq, stored.events.empty() ? 0 : stored.events.back().seq);
    for (StoredMember& entry : stored.members) {
        Member member{entry.actor, std::nullopt, std::move(entry.nickname), std::move(entry.tokenHash),
                      local(entry.inactiveUntilMs), entry.joinedAfter, entry.protocol, entry.hostWhileAway};
        if (entry.active) {
            // Its connection went with the relay that held the room: a drop, as vacate() takes one.
            if (room.playerTtl.count() == 0) continue;
            member.inactiveUntil = now + room.playerTtl;
            member.hostWhileAway = member.protocol >= 2 && member.actor == room.host;
        }
        room.members.push_back(std::move(member));
    }
    // Every member comes back on its own; the room waits for them at least as long as a client keeps trying
    // a relay that went away.
    const auto emptyRoomTtl =
        room.joinedOnce ? room.emptyRoomTtl : std::min(room.emptyRoomTtl, limits.maxUnjoinedRoomTtl);
    TimePoint emptyUntil = now + std::max<std::chrono::milliseconds>(emptyRoomTtl, restoredRoomGrace);
    // The later end counts. With an emptyRoomTtl of 0 the room still gets restoredRoomGrace, and a
    // stored end beyond that is honoured.
    if (stored.emptyUntilMs) emptyUntil = std::max(emptyUntil, local(*stored.emptyUntilMs));
    room.emptyUntil = emptyUntil;
    // The stored list holds exactly what the log kept: a gap before its first event is what the bounds dropped.
    const std::int64_t keptSince = std::min(stored.keptSince, room.lastSeq);
    room.kept.restart(keptSince);
    for (ReplayLog::Event& event : stored.events)
        if (event.seq > keptSince && event.seq <= room.lastSeq)
            room.kept.keep(std::move(event), limits.keptEvents, limits.keptEventBytes);
    // Read after the events went through keep(), so it also covers those dropped just now by this
    // relay's own bounds. An empty log counts everything up to lastSeq as dropped.
    const std::int64_t firstKept = room.kept.size() ? room.kept.kept().front().seq : room.lastSeq + 1;
    // With keptSince 10 and a first kept event 15, events up to 14 count as dropped. With a first
    // event 11 the result is 10, equal to keptSince, which missedBy() reads as nothing dropped.
    room.kept.resume(keptSince, std::max(keptSince, firstKept - 1));
    rooms.emplace(key, std::move(made));
    return true;
}

}  // namespace relay
