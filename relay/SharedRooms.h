#pragma once
// SharedRooms: the room directory that several relays share in Redis, so that a room's name is unique
// across them and any relay can tell which one holds a room.
//
//   pellandry:room:<game version>:<name>  = the public URL of the relay that holds the room, with an expiry
//   pellandry:nodes                       = sorted set of relays' public URLs, scored by when they expire
//   pellandry:alive:<public URL>          = a relay's liveness key, kept for its liveness (2 s) and set again
//                                           every heartbeat (500 ms)
//   pellandry:heartbeats                  = set of the relays that keep a liveness key
//   pellandry:directory                   = the directory's mark: gone when Redis lost its data
//   pellandry:settling                    = while it lasts (the liveness and 3 s), no name is claimed
//
// A create claims its key with the expiry, atomically, in a short script: like SET NX, but a key that names
// this very relay (left from before a restart within the expiry) counts as free, and so does one whose
// holder's liveness key is gone; the holder refreshes its keys (and its node entry) every third of the
// expiry and deletes them when the rooms end, only while they still name it (a short script too). A relay
// that dies stops its heartbeat, so within its liveness its rooms are held by nobody (joins get 32758, a
// create may take the name), and their keys leave the directory within the expiry. (A relay of an older
// version keeps no liveness key; its rooms are held until their keys run out.)
//
// A name is never held by two relays, also when Redis lost its data: a relay registers the rooms it holds
// again whenever it connects, before it counts Redis as reachable, and again when its heartbeat finds its
// liveness key gone. Whoever finds the directory's mark gone first sets it again and starts the settling
// window, long enough for every other relay to come back and register its rooms; a relay that comes back
// and finds its own liveness key gone starts it too (Redis may have come back from an older copy). A relay
// cut off from Redis for longer than its liveness is taken for dead: the others may then take its names,
// and it logs each room that another relay holds as well. It knows when it may be taken for dead: a
// heartbeat unanswered for the liveness gives the connection up (see docs/architecture.md for the reasoning).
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
#include "relay/Metrics.h"
#include "relay/RoomDirectory.h"
#include "relay/Settings.h"

struct redisReply;

namespace relay {

struct DirectoryTimes {
    std::chrono::milliseconds expiry{15000};   // a room key's, refreshed every third of it
    std::chrono::milliseconds liveness{2000};  // the liveness key's
    std::chrono::milliseconds heartbeat{500};  // how often the liveness key is set again
};

class SharedRooms {
public:
    enum class Claim { claimed, taken, settling, unreachable };
    // The holder's public URL; "" when no relay holds the room; nothing when Redis could not be asked.
    using Holder = std::optional<std::string>;

    SharedRooms(boost::asio::io_context& io, RedisAddress redis, std::string publicUrl, DirectoryTimes times, Log log);
    ~SharedRooms();
    SharedRooms(const SharedRooms&) = delete;
    SharedRooms& operator=(const SharedRooms&) = delete;

    // `heldRooms` names the rooms this relay holds, to register them again after a reconnect; `heldElsewhere`
    // hears of a room of this relay that a refresh found held by another (this one was taken for dead).
    void start(std::function<std::vector<RoomKey>()> heldRooms, std::function<void(const RoomKey&)> heldElsewhere);
    // Releases `rooms` and the node entry, then disconnects; at most a second is spent waiting for Redis.
    void stop(const std::vector<RoomKey>& rooms);
    // At once, without waiting for anything (the relay is being destroyed); callbacks get `unreachable`.
    void abandon();

    // Connected, the rooms held registered since the connection began, and a heartbeat answered within the
    // liveness.
    bool reachable() const;
    DirectoryCounts counts() const;
    const std::string& publicUrl() const { return url; }

    void claim(const RoomKey& room, std::function<void(Claim)> done);
    void findHolder(const RoomKey& room, std::function<void(Holder)> done);
    void release(const RoomKey& room);
    // Keeps the keys of the rooms this relay holds (and its node entry, unless draining) from expiring.
    void refresh(const std::vector<RoomKey>& rooms);
    // No longer offered to other relays as a place for new rooms.
    void leaveNodes();
    // A live relay that takes new rooms, other than this one, picked at random; "" when none; nothing when
    // Redis could not be asked.
    void findOtherNode(std::function<void(Holder)> done);

    static std::string keyOf(const RoomKey& room);
    // The Lua function `lives(relay)` that every script reading a holder uses, for other scripts on this
    // connection (RoomStore.h).
    static const char* livesScript();
    // Any command on the directory's connection, answered in order with the others; the reply is nothing when
    // Redis gave none or an error. The reply lives only during the call.
    void command(const std::vector<std::string>& arguments, std::function<void(const redisReply*)> done);
    // Called on each new connection, before anything else is sent on it but its first heartbeat.
    void onConnected(std::function<void()> hook);
    std::chrono::milliseconds expiry() const;

private:
    struct Connection;

    std::shared_ptr<Connection> connection;
    std::string url;
};

}  // namespace relay
