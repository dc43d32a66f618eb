#pragma once
// SharedLimits: the limits that hold over every loop of one relay (LoopSet.h): its connections past hello,
// its rooms, what one address and one connection may hold (Quotas.h), and the failed joins of each address
// (JoinLimiter.h). The loops ask it at hello, create, join and when a connection or room ends, never for an
// event, so one lock serves them all.
//
// A room's place is taken before the loop makes it (reserveRoom), so that two loops making rooms at once
// cannot both take the last one.

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "relay/JoinLimiter.h"
#include "relay/Metrics.h"
#include "relay/Quotas.h"
#include "relay/RoomDirectory.h"
#include "relay/Settings.h"

namespace relay {

class SharedLimits {
public:
    explicit SharedLimits(const Settings& settings);

    // [Connections] At hello: nothing when the connection comes in (it is counted from then on), or the limit
    // it meets.
    std::optional<Limit> admit(ConnectionId connection, const std::string& address);
    // The connection ended, admitted or not.
    void disconnected(ConnectionId connection);

    // [Rooms] The limit of its connection or address that a new room would pass, or nothing.
    std::optional<Limit> roomRefusal(ConnectionId connection) const;
    // The same, the relay's room limit too; when nothing stands in the way the room is counted against its
    // maker from now on.
    std::optional<Limit> reserveRoom(const RoomKey& key, ConnectionId maker);
    // The room ended, or its reservation was not used.
    void roomRemoved(const RoomKey& key);
    std::size_t rooms() const;
    std::vector<RoomKey> roomKeys() const;  // the rooms of every loop, for the shared directory

    // [Joins]
    bool joinBlocked(const std::string& address, TimePoint now) const;
    void joinFailed(const std::string& address, TimePoint now);
    void forgetOldJoinFailures(TimePoint now);

private:
    const std::size_t maxConnections;
    const std::size_t maxRooms;
    mutable std::mutex mutex;
    std::unordered_set<ConnectionId> admitted;
    std::set<RoomKey> alive;
    Quotas quotas;
    JoinLimiter joinLimiter;
};

}  // namespace relay
