#include "relay/SharedRooms.h"

#include <hiredis/async.h>
#include <hiredis/hiredis.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <random>

namespace relay {

namespace asio = boost::asio;
using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds connectDeadline = 2s;
constexpr std::chrono::milliseconds retryInterval = 1s;
constexpr std::chrono::milliseconds stopDeadline = 1s;

// Long enough for every relay that lives to come back and register its rooms: one that lives is heard from
// within its liveness, and one whose Redis went tries again within the retry interval, with a connect that
// may take its whole deadline. (5 s with the 2 s liveness relays run with.)
std::chrono::milliseconds settleWindowFor(std::chrono::milliseconds liveness) {
    return liveness + retryInterval + connectDeadline;
}
constexpr const char* nodesKey = "pellandry:nodes";

// [Scripts] Each runs whole in Redis, so no other relay's command comes between its reads and writes.

// A relay lives while its liveness key is there. One that never kept such a key (a relay of an older
// version) is taken at its word: its rooms leave the directory when their keys run out.
constexpr const char* livesFunction =
    "local function lives(relay) "
    "if not relay then return false end "
    "if redis.call('SISMEMBER', 'pellandry:heartbeats', relay) == 0 then return true end "
    "return redis.call('EXISTS', 'pellandry:alive:' .. relay) == 1 end ";

// A directory without its mark has lost its data (or is new, which it cannot tell apart): the rooms that
// relays hold may be missing from it until each of them has registered them again, and no name is claimed
// until then.
constexpr const char* settleFunction =
    "local function settle(window) "
    "redis.call('SET', 'pellandry:directory', '1') "
    "redis.call('SET', 'pellandry:settling', '1', 'PX', window) end "
    "local unmarked = redis.call('EXISTS', 'pellandry:directory') == 0 ";

// Extends the key while it names this relay, takes it back when it expired meanwhile or its holder is
// gone; 0 when another relay holds it now.
constexpr const char* refreshBody =
    "local holder = redis.call('GET', KEYS[1]) "
    "if holder == ARGV[1] then redis.call('PEXPIRE', KEYS[1], ARGV[2]) return 1 end "
    "if lives(holder) then return 0 end "
    "redis.call('SET', KEYS[1], ARGV[1], 'PX', ARGV[2]) return 1";

// Claims a free name, one whose holder is gone, or one that names this relay though it holds no such room
// (left from before a restart within the expiry); 0 when another live relay holds it, 2 while the
// directory settles.
constexpr const char* claimBody =
    "if unmarked then settle(ARGV[3]) return 2 end "
    "if redis.call('EXISTS', 'pellandry:settling') == 1 then return 2 end "
    "local holder = redis.call('GET', KEYS[1]) "
    "if holder ~= ARGV[1] and lives(holder) then return 0 end "
    "redis.call('SET', KEYS[1], ARGV[1], 'PX', ARGV[2]) return 1";

// The holder of a room; nothing when no live relay holds it.
constexpr const char* findHolderBody =
    "local holder = redis.call('GET', KEYS[1]) "
    "if lives(holder) then return holder end return false";

// The relays that take new rooms (KEYS[1], scored by when their entries run out) and live.
constexpr const char* findNodesBody =
    "local found = {} "
    "for _, node in ipairs(redis.call('ZRANGEBYSCORE', KEYS[1], ARGV[1], '+inf')) do "
    "if lives(node) then table.insert(found, node) end end "
    "return found";

// Keeps this relay's liveness key (KEYS[1]); whether it was still there. A relay that comes back to Redis
// (ARGV[4] = 1) and finds its own key gone may be looking at an older copy of the directory, without the
// rooms made since: the directory settles then too.
constexpr const char* heartbeatBody =
    "local had = redis.call('EXISTS', KEYS[1]) "
    "redis.call('SET', KEYS[1], '1', 'PX', ARGV[2]) "
    "redis.call('SADD', 'pellandry:heartbeats', ARGV[1]) "
    "if unmarked or (had == 0 and ARGV[4] == '1') then settle(ARGV[3]) end "
    "return had";
// Deletes the key only while it names this relay.
constexpr const char* releaseScript =
    "if redis.call('GET', KEYS[1]) == ARGV[1] then return redis.call('DEL', KEYS[1]) end return 0";

std::int64_t wallClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A reply, or nothing when Redis gave none (not connected, or the connection went before it answered).
using ReplyHandler = std::function<void(const redisReply*)>;

void onReply(redisAsyncContext*, void* reply, void* handler) {
    const std::unique_ptr<ReplyHandler> owned(static_cast<ReplyHandler*>(handler));
    const auto* answer = static_cast<const redisReply*>(reply);
    (*owned)(answer && answer->type != REDIS_REPLY_ERROR ? answer : nullptr);
}

}  // namespace

std::string SharedRooms::keyOf(const RoomKey& room) { return "pellandry:room:" + room.version + ":" + room.name; }

const char* SharedRooms::livesScript() { return livesFunction; }

// [The connection] One hiredis context at a time, watched through the io_context.
struct SharedRooms::Connection : std::enable_shared_from_this<Connection> {
    Connection(asio::io_context& io, RedisAddress address, std::string url, DirectoryTimes times, Log log)
        : io(io),
          address(std::move(address)),
          url(std::move(url)),
          expiry(times.expiry),
          liveness(times.liveness),
          heartbeatInterval(times.heartbeat),
          settleWindow(settleWindowFor(times.liveness)),
          log(std::move(log)),
          resolver(io),
          retryTimer(io),
          deadlineTimer(io),
          heartbeatTimer(io),
          random(std::random_device{}()) {}

    asio::io_context& io;
    const RedisAddress address;
    const std::string url;
    const std::string aliveKey = "pellandry:alive:" + url;
    const std::chrono::milliseconds expiry;
    const std::chrono::milliseconds liveness;
    const std::chrono::milliseconds heartbeatInterval;
    const std::chrono::milliseconds settleWindow;
    const Log log;
    const std::string refreshScript = std::string(livesFunction) + refreshBody;
    const std::string claimScript = std::string(livesFunction) + settleFunction + claimBody;
    const std::string findHolderScript = std::string(livesFunction) + findHolderBody;
    const std::string findNodesScript = std::string(livesFunction) + findNodesBody;
    const std::string heartbeatScript = std::string(settleFunction) + heartbeatBody;
    asio::ip::tcp::resolver resolver;
    asio::steady_timer retryTimer;
    asio::steady_timer deadlineTimer;
    asio::steady_timer heartbeatTimer;
    std::mt19937 random;
    std::function<std::vector<RoomKey>()> heldRooms;  // empty once stopped
    std::function<void(const RoomKey&)> heldElsewhere;  // likewise
    std::function<void()> connectedHook;               // likewise

    redisAsyncContext* context = nullptr;
    std::optional<asio::posix::stream_descriptor> socket;
    std::uint64_t generation = 0;  // one per context: waits of an older one are ignored
    bool connected = false;
    bool registered = false;       // since this connection began, the rooms held are in the directory again
    bool connectedBefore = false;  // a connection before this one: Redis may have lost or gone back on data
    bool stopped = false;
    bool offered = true;  // in the nodes set, taking new rooms
    bool wantRead = false;
    bool wantWrite = false;
    bool waitingRead = false;
    bool waitingWrite = false;
    // When the latest heartbeat that Redis answered was sent: past the liveness, the directory may count this
    // relay as dead, whatever the socket says.
    std::chrono::steady_clock::time_point heardSince{};
    DirectoryCounts counts;

    void connect() {
        if (stopped) return;
        resolver.async_resolve(address.host, std::to_string(address.port),
                               [self = shared_from_this()](boost::system::error_code error,
                                                           asio::ip::tcp::resolver::results_type found) {
                                   if (self->stopped) return;
                                   if (error || found.empty()) {
                                       self->log.write("redis: cannot resolve " + self->address.host + ": " +
                                                       (error ? error.message() : "no address"));
                                       self->retryLater();
                                       return;
                                   }
                                   asio::ip::tcp::endpoint endpoint = found.begin()->endpoint();
                                   for (const auto& entry : found)
                                       if (entry.endpoint().address().is_v4()) endpoint = entry.endpoint();
                                   self->open(endpoint);
                               });
    }

    void open(const asio::ip::tcp::endpoint& endpoint) {
        // A numeric address: hiredis resolves nothing, and its connect does not block.
        context = redisAsyncConnect(endpoint.address().to_string().c_str(), endpoint.port());
        if (context == nullptr || context->err) {
            log.write(std::string("redis: cannot connect: ") + (context ? context->errstr : "out of memory"));
            if (context) redisAsyncFree(context);
            context = nullptr;
            retryLater();
            return;
        }
        ++generation;
        wantRead = wantWrite = waitingRead = waitingWrite = false;
        socket.emplace(io, context->c.fd);
        context->data = this;
        context->ev.data = this;
        context->ev.addRead = [](void* self) { static_cast<Connection*>(self)->watch(true, true); };
        context->ev.delRead = [](void* self) { static_cast<Connection*>(self)->watch(true, false); };
        context->ev.addWrite = [](void* self) { static_cast<Connection*>(self)->watch(false, true); };
        context->ev.delWrite = [](void* self) { static_cast<Connection*>(self)->watch(false, false); };
        context->ev.cleanup = [](void* self) { static_cast<Connection*>(self)->forgetSocket(); };
        // Set after the hooks: it asks for the first write event, which says the connect is done.
        redisAsyncSetConnectCallback(context, [](const redisAsyncContext* c, int status) {
            static_cast<Connection*>(c->data)->onConnected(status == REDIS_OK, c->errstr);
        });
        redisAsyncSetDisconnectCallback(context, [](const redisAsyncContext* c, int status) {
            static_cast<Connection*>(c->data)->onDisconnected(status == REDIS_OK, c->errstr);
        });
        deadlineTimer.expires_after(connectDeadline);
        deadlineTimer.async_wait([self = shared_from_this(), generation = generation](boost::system::error_code error) {
            if (error || self->stopped || self->connected || generation != self->generation || !self->context) return;
            self->log.write("redis: no connection within 2 s");
            redisAsyncFree(std::exchange(self->context, nullptr));
            self->retryLater();
        });
    }

    void onConnected(bool ok, const char* why) {
        if (!ok) {
            log.write(std::string("redis: cannot connect: ") + why);
            context = nullptr;  // hiredis frees it after this call
            if (!stopped) retryLater();
            return;
        }
        connected = true;
        heardSince = std::chrono::steady_clock::now();
        deadlineTimer.cancel();
        // Nothing is claimed through this connection before the rooms held are registered: Redis answers one
        // connection's commands in order, and `registered` waits for the last of them.
        const bool again = std::exchange(connectedBefore, true);
        heartbeat(again);
        if (connectedHook) connectedHook();
        const std::size_t rooms = registerHeldRooms();
        offerNode();
        command({"PING"}, [self = shared_from_this(), generation = generation, again, rooms](const redisReply* reply) {
            if (!reply || generation != self->generation || !self->connected) return;
            self->registered = true;
            ++self->counts.registrations;
            self->counts.roomsRegistered += rooms;
            self->log.write(std::string("redis: connected ") + (again ? "again " : "") + "to " + self->address.host +
                            ":" + std::to_string(self->address.port) + "; rooms registered: " + std::to_string(rooms));
        });
    }

    void onDisconnected(bool clean, const char* why) {
        const bool was = connected;
        connected = false;
        registered = false;
        context = nullptr;  // hiredis frees it after this call
        if (stopped) {
            deadlineTimer.cancel();  // the goodbye is done: nothing to wait for
            return;
        }
        if (was) log.write(std::string("redis: connection lost") + (clean ? "" : std::string(": ") + why));
        retryLater();
    }

    void retryLater() {
        if (stopped) return;
        retryTimer.expires_after(retryInterval);
        retryTimer.async_wait([self = shared_from_this()](boost::system::error_code error) {
            if (!error && !self->stopped && !self->context) self->connect();
        });
    }

    // [The adapter] hiredis says which direction it waits for; Asio waits for the socket to be ready.
    void watch(bool read, bool want) {
        (read ? wantRead : wantWrite) = want;
        if (want && !(read ? waitingRead : waitingWrite)) wait(read);
    }

    void wait(bool read) {
        if (!socket) return;
        (read ? waitingRead : waitingWrite) = true;
        socket->async_wait(read ? asio::posix::stream_descriptor::wait_read : asio::posix::stream_descriptor::wait_write,
                           [self = shared_from_this(), read, generation = generation](boost::system::error_code error) {
                               if (generation != self->generation) return;
                               (read ? self->waitingRead : self->waitingWrite) = false;
                               if (error || !self->context || !(read ? self->wantRead : self->wantWrite)) return;
                               if (read)
                                   redisAsyncHandleRead(self->context);
                               else
                                   redisAsyncHandleWrite(self->context);
                               // The handling may have freed the context or asked to wait again.
                               if (generation == self->generation && self->context &&
                                   (read ? self->wantRead : self->wantWrite) &&
                                   !(read ? self->waitingRead : self->waitingWrite))
                                   self->wait(read);
                           });
    }

    // hiredis closes the descriptor itself: Asio lets go of it without closing it.
    void forgetSocket() {
        wantRead = wantWrite = false;
        if (!socket) return;
        boost::system::error_code ignored;
        socket->cancel(ignored);
        socket->release();
        socket.reset();
    }

    // [Commands]
    void command(const std::vector<std::string>& arguments, ReplyHandler handler) {
        if (!connected || !context) {
            handler(nullptr);
            return;
        }
        std::vector<const char*> argv;
        std::vector<std::size_t> lengths;
        for (const std::string& argument : arguments) {
            argv.push_back(argument.data());
            lengths.push_back(argument.size());
        }
        auto* owned = new ReplyHandler(std::move(handler));
        if (redisAsyncCommandArgv(context, onReply, owned, static_cast<int>(argv.size()), argv.data(), lengths.data()) !=
            REDIS_OK) {
            const std::unique_ptr<ReplyHandler> refused(owned);
            (*refused)(nullptr);
        }
    }

    // [The directory's own upkeep]
    void scheduleHeartbeat() {
        heartbeatTimer.expires_after(heartbeatInterval);
        heartbeatTimer.async_wait([self = shared_from_this()](boost::system::error_code error) {
            if (error || self->stopped) return;
            if (self->connected && self->silentTooLong()) self->giveUpConnection();
            if (self->connected) self->heartbeat(false);
            self->scheduleHeartbeat();
        });
    }

    bool silentTooLong() const { return std::chrono::steady_clock::now() - heardSince > liveness; }

    // A Redis that stopped answering (stopped, or cut off without a reset) would keep this connection open for
    // minutes, each command waiting for good. Past the liveness the directory takes this relay for dead anyway:
    // the waiting commands are answered with nothing, and the connection is made again.
    void giveUpConnection() {
        ++counts.unanswered;
        log.write("redis: no answer within " + std::to_string(liveness.count()) + " ms; connecting again");
        if (context) redisAsyncFree(std::exchange(context, nullptr));
        // hiredis says goodbye through onDisconnected only to a context it counted as connected.
        if (!connected) return;
        connected = false;
        registered = false;
        retryLater();
    }

    void heartbeat(bool reconnected) {
        command({"EVAL", heartbeatScript, "1", aliveKey, url, std::to_string(liveness.count()),
                 std::to_string(settleWindow.count()), reconnected ? "1" : "0"},
                [self = shared_from_this(), generation = generation,
                 sent = std::chrono::steady_clock::now()](const redisReply* reply) {
                    if (!reply || reply->type != REDIS_REPLY_INTEGER || generation != self->generation) return;
                    self->heardSince = std::max(self->heardSince, sent);
                    if (reply->integer != 0) return;
                    // A connection's first heartbeat finds it gone whenever the relay was away; that is counted
                    // as the registration that follows every connect.
                    if (!self->registered) return;
                    ++self->counts.livenessLost;
                    // Redis lost its data, or this relay was silent past its liveness: its rooms may be missing.
                    const std::size_t rooms = self->registerHeldRooms();
                    ++self->counts.registrations;
                    self->counts.roomsRegistered += rooms;
                    self->log.write("redis: this relay's liveness key was gone; rooms registered again: " +
                                    std::to_string(rooms));
                });
    }

    std::size_t registerHeldRooms() {
        if (!heldRooms) return 0;
        const std::vector<RoomKey> rooms = heldRooms();
        refreshRooms(rooms);
        return rooms.size();
    }

    void refreshRooms(const std::vector<RoomKey>& rooms) {
        const std::string ms = std::to_string(expiry.count());
        for (const RoomKey& room : rooms) {
            command({"EVAL", refreshScript, "1", keyOf(room), url, ms},
                    [self = shared_from_this(), room](const redisReply* reply) {
                        if (!reply || reply->type != REDIS_REPLY_INTEGER || reply->integer != 0) return;
                        ++self->counts.roomsHeldElsewhere;
                        self->log.write("redis: room " + room.name + " is held by another relay as well");
                        if (self->heldElsewhere) self->heldElsewhere(room);
                    });
        }
    }

    void offerNode() {
        if (!offered) return;
        const std::int64_t now = wallClockMs();
        command({"ZADD", nodesKey, std::to_string(now + expiry.count()), url}, [](const redisReply*) {});
        command({"ZREMRANGEBYSCORE", nodesKey, "-inf", std::to_string(now)}, [](const redisReply*) {});
    }
};

SharedRooms::SharedRooms(asio::io_context& io, RedisAddress redis, std::string publicUrl, DirectoryTimes times, Log log)
    : connection(std::make_shared<Connection>(io, std::move(redis), publicUrl, times, std::move(log))),
      url(std::move(publicUrl)) {}

SharedRooms::~SharedRooms() { abandon(); }

void SharedRooms::start(std::function<std::vector<RoomKey>()> heldRooms,
                        std::function<void(const RoomKey&)> heldElsewhere) {
    connection->heldRooms = std::move(heldRooms);
    connection->heldElsewhere = std::move(heldElsewhere);
    connection->connect();
    connection->scheduleHeartbeat();
}

void SharedRooms::stop(const std::vector<RoomKey>& rooms) {
    Connection& c = *connection;
    if (c.stopped) return;
    for (const RoomKey& room : rooms) release(room);
    leaveNodes();
    // Its names are free at once for the others, rather than when the liveness key runs out.
    c.command({"DEL", c.aliveKey}, [](const redisReply*) {});
    c.command({"SREM", "pellandry:heartbeats", url}, [](const redisReply*) {});
    c.stopped = true;
    c.heldRooms = nullptr;
    c.heldElsewhere = nullptr;
    c.connectedHook = nullptr;
    c.heartbeatTimer.cancel();
    c.retryTimer.cancel();
    c.resolver.cancel();
    if (!c.context) {
        c.deadlineTimer.cancel();
        return;
    }
    // Disconnects once the releases are answered; a Redis that does not answer is not waited for long.
    redisAsyncDisconnect(c.context);
    c.deadlineTimer.expires_after(stopDeadline);
    c.deadlineTimer.async_wait([self = connection](boost::system::error_code error) {
        if (!error && self->context) redisAsyncFree(std::exchange(self->context, nullptr));
    });
}

void SharedRooms::abandon() {
    Connection& c = *connection;
    c.stopped = true;
    c.heldRooms = nullptr;
    c.heldElsewhere = nullptr;
    c.connectedHook = nullptr;
    c.heartbeatTimer.cancel();
    c.retryTimer.cancel();
    c.deadlineTimer.cancel();
    c.resolver.cancel();
    if (c.context) redisAsyncFree(std::exchange(c.context, nullptr));
}

bool SharedRooms::reachable() const {
    return connection->connected && connection->registered && !connection->silentTooLong();
}

DirectoryCounts SharedRooms::counts() const { return connection->counts; }

void SharedRooms::claim(const RoomKey& room, std::function<void(Claim)> done) {
    connection->command({"EVAL", connection->claimScript, "1", keyOf(room), url,
                         std::to_string(connection->expiry.count()), std::to_string(connection->settleWindow.count())},
                        [self = connection, done = std::move(done)](const redisReply* reply) {
                            if (!reply || reply->type != REDIS_REPLY_INTEGER) return done(Claim::unreachable);
                            if (reply->integer == 1) return done(Claim::claimed);
                            if (reply->integer == 2) ++self->counts.settlingRefusals;
                            done(reply->integer == 2 ? Claim::settling : Claim::taken);
                        });
}

void SharedRooms::findHolder(const RoomKey& room, std::function<void(Holder)> done) {
    connection->command({"EVAL", connection->findHolderScript, "1", keyOf(room)}, [done = std::move(done)](const redisReply* reply) {
        if (!reply) return done(std::nullopt);
        done(reply->type == REDIS_REPLY_STRING ? std::string(reply->str, reply->len) : std::string());
    });
}

void SharedRooms::release(const RoomKey& room) {
    connection->command({"EVAL", releaseScript, "1", keyOf(room), url}, [](const redisReply*) {});
}

void SharedRooms::refresh(const std::vector<RoomKey>& rooms) {
    connection->refreshRooms(rooms);
    connection->offerNode();
}

void SharedRooms::onConnected(std::function<void()> hook) { connection->connectedHook = std::move(hook); }

void SharedRooms::command(const std::vector<std::string>& arguments, std::function<void(const redisReply*)> done) {
    connection->command(arguments, std::move(done));
}

std::chrono::milliseconds SharedRooms::expiry() const { return connection->expiry; }

void SharedRooms::leaveNodes() {
    connection->offered = false;
    connection->command({"ZREM", nodesKey, url}, [](const redisReply*) {});
}

void SharedRooms::findOtherNode(std::function<void(Holder)> done) {
    connection->command({"EVAL", connection->findNodesScript, "1", nodesKey, std::to_string(wallClockMs())},
                        [self = connection, done = std::move(done)](const redisReply* reply) {
                            if (!reply) return done(std::nullopt);
                            std::vector<std::string> others;
                            if (reply->type == REDIS_REPLY_ARRAY)
                                for (std::size_t i = 0; i < reply->elements; ++i) {
                                    const redisReply* entry = reply->element[i];
                                    if (entry->type != REDIS_REPLY_STRING) continue;
                                    std::string node(entry->str, entry->len);
                                    if (node != self->url) others.push_back(std::move(node));
                                }
                            if (others.empty()) return done(std::string());
                            done(others[std::uniform_int_distribution<std::size_t>(0, others.size() - 1)(self->random)]);
                        });
}

}  // namespace relay
