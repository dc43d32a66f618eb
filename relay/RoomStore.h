#pragma once
// RoomStore: the rooms' state kept in Redis as it changes, so that a room outlives the relay that held it.
// It speaks through the shared directory's connection (SharedRooms.h), whose commands Redis answers in order:
// a room's state written after its name was claimed on that connection is written under that claim.
//
// Every write is fenced by the directory: it is carried out only while the room's directory key names this
// relay (or names a relay that is gone, in which case this one takes the name back, as a refresh does). So a
// relay taken for dead, whose rooms another relay took on, can no longer change what that one loaded.
//
// Keys (StoredRoom.h): pellandry:state:<version>:<name> (hash: room, seq) and pellandry:events:<version>:<name>
// (list), both expiring `stateExpiry` after their last write or touch: a room nobody holds goes by itself.
//
// Threading: none of its own; every callback runs on the io_context's thread, as SharedRooms' do. The other
// loops of the relay reach it through StoreLink.h.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "relay/RoomDirectory.h"
#include "relay/SharedRooms.h"
#include "relay/StoredRoom.h"

namespace relay {

class RoomStore {
public:
    enum class Written {
        stored,
        missing,        // Redis has no state for the room (it lost its data): it must be written whole
        heldElsewhere,  // the directory gives the name to another relay, for a room of its own: nothing was written
        takenOn,        // another relay holds this very room, taken on from its stored state: nothing was written
        failed,         // no answer (Redis cannot be reached, or the connection went)
    };

    RoomStore(SharedRooms& shared, std::chrono::milliseconds stateExpiry);

    // The store's scripts into Redis's cache, so that each write names its script by its hash (EVALSHA)
    // rather than sending it whole: on each connection before any write, and again with every touch, should
    // the cache have been flushed meanwhile.

    static std::string stateKeyOf(const RoomKey& room);
    static std::string eventsKeyOf(const RoomKey& room);

    // The changes in order; `written` hears of each room's outcome, then `done` once Redis has answered them
    // all (or could not).
    void write(const std::vector<RoomChange>& changes, std::function<void(const RoomKey&, Written)> written,
               std::function<void()> done);
    // The stored room, nothing when there is none or it cannot be read; `answered` is false when Redis gave no
    // answer. Call it under this relay's claim of the name.
    void load(const RoomKey& room, std::function<void(std::optional<StoredRoom>, bool answered)> done);
    // Keeps the stored state of the rooms held (with the seq each is at, all its changes written) from expiring;
    // `missing` hears of a room whose state Redis lost, or has only from before its last events.
    void touch(const std::vector<std::pair<RoomKey, std::int64_t>>& rooms, std::function<void(const RoomKey&)> missing);
    void loadScripts();

private:
    SharedRooms& shared;
    const std::string expiryMs;       // the directory key's, as a claim sets it
    const std::string stateExpiryMs;
    const std::string writeScript;
    const std::string removeScript;
    const std::string writeHash;  // SHA-1 in hex, as Redis names a cached script
    const std::string removeHash;
};

}  // namespace relay
