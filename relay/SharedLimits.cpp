/*
 * Keeps the counts that all loops of a relay share behind one mutex, which each method after
 * construction holds for its whole call. A connection is counted by admit and given back by
 * disconnected; a room is counted by reserveRoom and given back by roomRemoved. The sets hold the
 * relay's totals, the quotas the shares of addresses and connections, so both must change
 * together.
 */
#include "relay/SharedLimits.h"

namespace relay {

SharedLimits::SharedLimits(const Settings& settings)
    : maxConnections(settings.maxConnections),
      maxRooms(settings.maxRooms),
      quotas(QuotaCaps{settings.maxConnectionsPerAddress, settings.maxRoomsPerConnection, settings.maxRoomsPerAddress}),
      joinLimiter(settings.joinFailuresPerMinute) {}

std::optional<Limit> SharedLimits::admit(ConnectionId connection, const std::string& address) {
    const std::lock_guard lock(mutex);
    if (admitted.size() >= maxConnections) return Limit::connections;
    if (!quotas.mayConnect(address)) return Limit::connectionsPerAddress;
    admitted.insert(connection);
    quotas.connected(connection, address);
    return std::nullopt;
}

void SharedLimits::disconnected(ConnectionId connection) {
    const std::lock_guard lock(mutex);
    admitted.erase(connection);
    quotas.disconnected(connection);
}

// The answer holds only while the lock does; reserveRoom checks again before it counts the room.
std::optional<Limit> SharedLimits::roomRefusal(ConnectionId connection) const {
    const std::lock_guard lock(mutex);
    return quotas.roomRefusal(connection);
}

// Check and insert share one lock: with 9999 of 10000 rooms alive, two loops asking at once get
// one place.
std::optional<Limit> SharedLimits::reserveRoom(const RoomKey& key, ConnectionId maker) {
    const std::lock_guard lock(mutex);
    if (alive.size() >= maxRooms) return Limit::rooms;
    // Asks the quotas directly, since the public roomRefusal would lock the same non-recursive
    // mutex again.
    if (const std::optional<Limit> limit = quotas.roomRefusal(maker)) return limit;
    if (!alive.insert(key).second) return std::nullopt;  // counted already; the room logic refuses the name
    quotas.roomCreated(key, maker);
    return std::nullopt;
}

void SharedLimits::roomRemoved(const RoomKey& key) {
    const std::lock_guard lock(mutex);
    alive.erase(key);
    quotas.roomRemoved(key);
}

std::size_t SharedLimits::rooms() const {
    const std::lock_guard lock(mutex);
    return alive.size();
}

std::vector<RoomKey> SharedLimits::roomKeys() const {
    const std::lock_guard lock(mutex);
    // The copy is made before the lock is released, so the caller can walk it while rooms come and
    // go.
    return {alive.begin(), alive.end()};
}

bool SharedLimits::joinBlocked(const std::string& address, TimePoint now) const {
    const std::lock_guard lock(mutex);
    return joinLimiter.isBlocked(address, now);
}

void SharedLimits::joinFailed(const std::string& address, TimePoint now) {
    const std::lock_guard lock(mutex);
    joinLimiter.recordFailure(address, now);
}

void SharedLimits::forgetOldJoinFailures(TimePoint now) {
    const std::lock_guard lock(mutex);
    joinLimiter.forgetOld(now);
}

}  // namespace relay
