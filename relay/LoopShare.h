#pragma once
// LoopShare: what the event loops of one relay share (LoopSet.h). Each loop's server keeps it alive; the
// loops' list is filled before any loop runs and only read afterwards, so it needs no lock.

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "relay/RoomDirectory.h"
#include "relay/RoomStore.h"
#include "relay/SharedRooms.h"
#include "relay/Settings.h"
#include "relay/SharedLimits.h"

namespace relay {

class Server;

struct LoopShare {
    explicit LoopShare(const Settings& settings) : limits(settings) {}

    // The loop that holds the room of that key: every loop finds the same one, by the key alone.
    std::size_t loopOf(const RoomKey& key) const;

    SharedLimits limits;
    std::atomic<ConnectionId> nextConnectionId{1};
    std::vector<std::weak_ptr<Server>> loops;  // by index; the first one listens
    std::atomic<std::size_t> drainedLoops{0};  // loops that had no room left once draining
    // With --redis: the relay's one directory connection, made by the first loop's start() before the
    // other loops start.
    std::shared_ptr<SharedRooms> directory;
    // With it, the rooms' state kept in Redis, spoken on that same connection (StoreLink.h).
    std::shared_ptr<RoomStore> store;
};

}  // namespace relay
