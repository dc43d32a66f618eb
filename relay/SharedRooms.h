#pragma once
// SharedRooms: the room directory that several relays share in Redis, so that a room's name is unique
// across them and any relay can tell which one holds a room.
//
//   pellandry:room:<game version>:<name>  = the public URL of the relay that holds the room, with an expiry
//   pellandry:nodes                       = sorted set of relays' public URLs, scored by when they expire
//
// A create claims its key with the expiry, atomically, in a short script: like SET NX, but a key that names
// this very relay (left from before a restart within the expiry) counts as free; the holder refreshes its keys (and its node entry)
// every third of the expiry and deletes them when the rooms end, only while they still name it (a short
// script too). A relay that dies stops refreshing, so its rooms leave the directory within the expiry.
//
// Threading: none of its own. hiredis runs asynchronously on the relay's io_context, through a small
// adapter that waits for the Redis socket with Asio; every callback runs on the io_context's thread, and no
// call here blocks it (the name of the Redis host is resolved with Asio's resolver, and the connection is
// hiredis's non-blocking one, given a deadline). When Redis cannot be reached, every request is answered
// at once with `unreachable`, and the connection is tried again every second.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "relay/Log.h"
#include "relay/RoomDirectory.h"
#include "relay/Settings.h"

namespace relay {

class SharedRooms {
public:
    enum class Claim { claimed, taken, unreachable };
    // The holder's public URL; "" when no relay holds the room; nothing when Redis could not be asked.
    using Holder = std::optional<std::string>;

    SharedRooms(boost::asio::io_context& io, RedisAddress redis, std::string publicUrl,
                std::chrono::milliseconds expiry, Log log);
    ~SharedRooms();
    SharedRooms(const SharedRooms&) = delete;
    SharedRooms& operator=(const SharedRooms&) = delete;

    void start();
    // Releases `rooms` and the node entry, then disconnects; at most a second is spent waiting for Redis.
    void stop(const std::vector<RoomKey>& rooms);
    // At once, without waiting for anything (the relay is being destroyed); callbacks get `unreachable`.
    void abandon();

    bool reachable() const;
    const std::string& publicUrl() const { return url; }

    void claim(const RoomKey& room, std::function<void(Claim)> done);
    void findHolder(const RoomKey& room, std::function<void(Holder)> done);
    void release(const RoomKey& room);
    // Keeps the keys of the rooms this relay holds (and its node entry, unless draining) from expiring.
    void refresh(const std::vector<RoomKey>& rooms);
    // No longer offered to other relays as a place for new rooms.
    void leaveNodes();
    // A relay that takes new rooms, other than this one, picked at random; "" when none; nothing when Redis
    // could not be asked.
    void findOtherNode(std::function<void(Holder)> done);

    static std::string keyOf(const RoomKey& room);

private:
    struct Connection;

    std::shared_ptr<Connection> connection;
    std::string url;
};

}  // namespace relay
