#include "relay/Server.h"

#include <algorithm>
#include <stdexcept>
#include <type_traits>

#include <boost/asio/post.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "net/wire/Codec.h"
#include "net/wire/ServerAddress.h"
#include "relay/EventSize.h"
#include "relay/HeapTrim.h"
#include "relay/Relay.h"
#include "relay/StaticFiles.h"
#include "relay/Versions.h"

namespace relay {

namespace asio = boost::asio;
namespace wire = net::wire;
using boost::beast::websocket::close_code;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

std::string endpointText(const tcp::endpoint& endpoint) {
    const std::string address = endpoint.address().to_string();
    const std::string port = std::to_string(endpoint.port());
    return endpoint.address().is_v6() ? "[" + address + "]:" + port : address + ":" + port;
}

namespace {

// How long a join or rejoin of a room not held here waits for Redis to be reachable, and how often it looks.
constexpr std::chrono::milliseconds directoryWait = 3s;
constexpr std::chrono::milliseconds directoryPoll = 50ms;

std::int64_t wallClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

HttpAnswer plainAnswer(unsigned status, std::string contentType, std::string body) {
    HttpAnswer answer;
    answer.status = status;
    answer.contentType = std::move(contentType);
    answer.body = std::move(body);
    return answer;
}

// TLS 1.2 and later only, with the certificate chain and its key from PEM files.
std::unique_ptr<asio::ssl::context> makeTlsContext(const std::string& certificateFile, const std::string& keyFile) {
    auto context = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
    context->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                         asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                         asio::ssl::context::no_tlsv1_1 | asio::ssl::context::single_dh_use);
    boost::system::error_code error;
    // The overloads with an error code are used so that the exception can name the file that
    // failed, which the library's own message need not do.
    context->use_certificate_chain_file(certificateFile, error);
    if (error) throw std::runtime_error("cannot use the certificate " + certificateFile + ": " + error.message());
    context->use_private_key_file(keyFile, asio::ssl::context::pem, error);
    if (error) throw std::runtime_error("cannot use the key " + keyFile + ": " + error.message());
    return context;
}

}  // namespace

Server::Server(asio::io_context& io, Settings settings, LogSink sink, std::shared_ptr<LoopShare> share,
               std::size_t index)
    : io(io),
      settings_(std::move(settings)),
      log(std::move(sink)),
      rooms(RoomLimits{settings_.maxRooms, settings_.maxPlayerTtl, settings_.maxEmptyRoomTtl, settings_.keptEvents,
                       settings_.keptEventBytes, settings_.maxUnjoinedRoomTtl},
            *this),
      share(std::move(share)),
      index(index),
      eventGrowth(largestGrowth()),
      shedding(settings_.maxLoopLag),
      busy(settings_.maxLoopBusy),
      refreshTimer(io),
      acceptor(io),
      sweepTimer(io),
      lagTimer(io),
      acceptRetryTimer(io),
      stopTimer(io) {}

Server::~Server() = default;

// [Listening]

tcp::endpoint Server::start() {
    if (started) throw std::logic_error("the relay was started already");
    if (!settings_.tlsCertificateFile.empty()) tls = makeTlsContext(settings_.tlsCertificateFile, settings_.tlsKeyFile);
    const tcp::endpoint bound = index == 0 ? listen() : tcp::endpoint{};
    started = true;
    if (settings_.redis) {
        if (index == 0) {
            share->directory = std::make_shared<SharedRooms>(
                io, *settings_.redis, settings_.publicUrl,
                DirectoryTimes{settings_.directoryExpiry, settings_.directoryLiveness, settings_.directoryHeartbeat},
                log);
            // The relay's rooms over every loop, and a room found held elsewhere told to the loop that has it.
            share->directory->start([weak = std::weak_ptr<LoopShare>(share)] {
                const auto loops = weak.lock();
                return loops ? loops->limits.roomKeys() : std::vector<RoomKey>{};
            },
            [weak = weak_from_this()](const RoomKey& key) {
                const auto self = weak.lock();
                if (!self) return;
                const std::shared_ptr<Server> holder = self->loopAt(self->share->loopOf(key));
                if (!holder) return;
                asio::post(holder->io, [holder, key] {
                    if (holder->rooms.hasRoom(key, Clock::now())) holder->heldElsewhere.insert(key);
                });
            });
            // The store speaks through the directory's connection, for every loop (StoreLink.h). A stored room
            // outlasts its name's key in the directory, so that its members have time to come back after the
            // relay that held it died.
            share->store = std::make_shared<RoomStore>(*share->directory, 4 * settings_.directoryExpiry);
            share->directory->onConnected([weak = weak_from_this()] {
                const auto self = weak.lock();
                if (!self) return;
                // Before any loop's write on the new connection: every loop's is carried out here, after this.
                self->share->store->loadScripts();
                // Redis may have come back without the rooms' state, or with an older copy: every room is
                // checked at once, not only at its next turn.
                for (std::size_t at = 0; at < self->share->loops.size(); ++at)
                    if (const std::shared_ptr<Server> loop = self->loopAt(at))
                        asio::post(loop->io, [loop] { loop->storeAgain(); });
            });
            scheduleRefresh();
        }
        rooms.trackChanges();
        const std::shared_ptr<Server> first = loopAt(0);
        shared = std::make_unique<DirectoryLink>(io, first ? first->io : io, share->directory);
        store = std::make_unique<StoreLink>(io, first ? first->io : io, share->store);
    }
    if (index == 0) acceptNext();
    scheduleSweep();
    scheduleLagProbe(Clock::now() + LoadShedding::probeInterval);
    return bound;
}

tcp::endpoint Server::listen() {
    const std::string where = listenAddressText(settings_.listen);
    const auto fail = [&where](const std::string& why) { return std::runtime_error("cannot listen on " + where + ": " + why); };

    boost::system::error_code error;
    tcp::endpoint endpoint;
    const asio::ip::address address = asio::ip::make_address(settings_.listen.host, error);
    if (!error) {
        endpoint = tcp::endpoint(address, settings_.listen.port);
    } else {
        tcp::resolver resolver(io);
        const auto found = resolver.resolve(settings_.listen.host, std::to_string(settings_.listen.port),
                                            tcp::resolver::passive, error);
        if (error) throw fail(error.message());
        if (found.empty()) throw fail("the name has no address");
        // "localhost" should mean what the default 127.0.0.1 means, whatever order the resolver returns.
        endpoint = found.begin()->endpoint();
        for (const auto& entry : found) {
            if (entry.endpoint().address().is_v4()) {
                endpoint = entry.endpoint();
                break;
            }
        }
    }
    if (acceptor.open(endpoint.protocol(), error)) throw fail(error.message());
    acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    if (acceptor.bind(endpoint, error)) throw fail(error.message());
    if (acceptor.listen(asio::socket_base::max_listen_connections, error)) throw fail(error.message());
    const tcp::endpoint bound = acceptor.local_endpoint(error);
    if (error) throw fail(error.message());
    return bound;
}

void Server::acceptNext() {
    // Each loop in turn gets the next connection; the socket is made on its io_context from the start.
    std::shared_ptr<Server> owner = loopAt(nextAcceptLoop++ % std::max<std::size_t>(share->loops.size(), 1));
    if (!owner) owner = shared_from_this();
    const asio::any_io_executor ownerExecutor = owner->io.get_executor();
    acceptor.async_accept(ownerExecutor, [self = shared_from_this(), owner](boost::system::error_code error, tcp::socket socket) {
        self->onAccepted(error, std::move(socket), owner);
    });
}

void Server::onAccepted(boost::system::error_code error, tcp::socket socket, const std::shared_ptr<Server>& owner) {
    if (stopping) return;
    if (error) {
        // Out of descriptors or memory: the waiting connection stays in the backlog for the next try.
        log.write("accept failed: " + error.message() + "; retrying in 100 ms");
        acceptRetryTimer.expires_after(100ms);
        acceptRetryTimer.async_wait([self = shared_from_this()](boost::system::error_code waitError) {
            if (!waitError && !self->stopping) self->acceptNext();
        });
        return;
    }
    if (owner.get() == this)
        welcome(std::move(socket));
    else
        asio::post(owner->io, [owner, socket = std::move(socket)]() mutable { owner->welcome(std::move(socket)); });
    acceptNext();
}

void Server::welcome(tcp::socket socket) {
    if (stopping) return;
    boost::system::error_code ignored;
    const tcp::endpoint remote = socket.remote_endpoint(ignored);
    if (ignored) return;  // gone before it was seen
    // Game messages are small and each one is awaited by a player.
    socket.set_option(tcp::no_delay(true), ignored);
    ++metrics.connectionsAccepted;
    const ConnectionId id = share->nextConnectionId.fetch_add(1, std::memory_order_relaxed);
    auto session = tls ? makeTlsSession(std::move(socket), *tls, id, remote, shared_from_this(), Clock::now())
                       : makeSession(std::move(socket), id, remote, shared_from_this(), Clock::now());
    sessions.emplace(id, session.get());
    log.write("connection " + std::to_string(id) + " opened from " + endpointText(remote));
    session->start();
}

// [Time]

void Server::scheduleSweep() {
    // A quarter of the ping interval, held between 1 ms and 1 s: 2 s gives a sweep every 500 ms,
    // 30 s gives 7.5 s and is cut to 1 s, and 2 ms divides to 0 and is raised to 1 ms, which keeps
    // the timer from spinning.
    const auto interval = std::clamp(settings_.pingInterval / 4, std::chrono::milliseconds(1),
                                     std::chrono::milliseconds(1000));
    sweepTimer.expires_after(interval);
    // The timer is set again only after the sweep has finished, so sweeps never overlap, however
    // long one takes.
    sweepTimer.async_wait([self = shared_from_this()](boost::system::error_code error) {
        if (error || self->stopping) return;
        self->sweep();
        self->scheduleSweep();
    });
}

void Server::sweep() {
    const TimePoint now = Clock::now();
    rooms.expire(now);
    if (index == 0) share->limits.forgetOldJoinFailures(now);
    // Sessions leave the registry only from their own handlers, never inside this loop.
    for (const auto& [id, session] : sessions) session->sweep(now);
    // A trim walks the whole heap (tens of milliseconds for 10,000 connections), so it waits until an eighth
    // of what was open has ended since the last one.
    if (endedSinceTrim > 0 && endedSinceTrim >= sessions.size() / 8 && now - lastTrim >= 1s) {
        endedSinceTrim = 0;
        lastTrim = now;
        giveBackFreedMemory();
        const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - now);
        log.write("freed memory given back to the system in " + std::to_string(took.count() / 1000) + "." +
                  std::to_string(took.count() % 1000 / 100) + " ms");
    }
}

void Server::scheduleLagProbe(TimePoint due) {
    lagProbeDue = due;
    const std::uint64_t generation = ++lagProbeGeneration;
    lagTimer.expires_at(due);
    lagTimer.async_wait([self = shared_from_this(), generation](boost::system::error_code error) {
        // A probe taken by a message handler (received) leaves its timer's completion stale.
        if (error || self->stopping || generation != self->lagProbeGeneration) return;
        self->probeLag(Clock::now());
    });
}

void Server::probeLag(TimePoint ran) {
    const bool wasBusy = busy.refusing();
    busy.measured(threadCpuTime(), ran);
    if (busy.refusing() != wasBusy) {
        const auto percent = std::to_string(static_cast<int>(busy.share() * 100 + 0.5));
        log.write(busy.refusing() ? "the loop works " + percent + "% of the time: new connections and rooms are refused"
                                  : "the loop works " + percent + "% of the time: new connections and rooms are taken again");
    }
    const bool wasRefusing = shedding.refusing();
    // Those shed already are going; their closing handshakes cost little.
    if (const std::size_t count = shedding.probeRan(lagProbeDue, ran, rooms.clientCount() - shedConnections.size()))
        shedSlowest(count);
    if (shedding.refusing() != wasRefusing) {
        const auto lagMs = std::chrono::duration_cast<std::chrono::milliseconds>(shedding.lag()).count();
        log.write(shedding.refusing()
                      ? "the loop is " + std::to_string(lagMs) + " ms behind: new connections and rooms are refused"
                      : "the loop has caught up (" + std::to_string(lagMs) +
                            " ms behind): new connections and rooms are taken again");
    }
    scheduleLagProbe(ran + LoadShedding::probeInterval);
}

void Server::shedSlowest(std::size_t count) {
    std::vector<QueuedReader> readers;
    readers.reserve(sessions.size());
    for (const auto& [id, session] : sessions)
        if (rooms.hasClient(id) && !shedConnections.contains(id))
            readers.push_back(QueuedReader{id, session->queuedBytes()});
    const std::vector<ConnectionId> chosen = slowestReaders(std::move(readers), count);
    log.write("the loop is " +
              std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(shedding.lag()).count()) +
              " ms behind: shedding " + std::to_string(chosen.size()) + " of the slowest readers");
    for (const ConnectionId id : chosen) {
        // Counted here, not in ended(): its close may take the closing handshake's time.
        ++metrics.sessionsShed;
        shedConnections.insert(id);
        sessions.at(id)->shed();
    }
}

std::optional<Refusal> Server::lagRefusal(const char* what) {
    if (heldPastBound)
        return refusedBy(Limit::heldMessages, wire::errorAtCapacity,
                         std::string("the relay cannot store its rooms now to take ") + what +
                             "; try again in a few seconds");
    if (!shedding.refusing() && !busy.refusing()) return std::nullopt;
    return refusedBy(shedding.refusing() ? Limit::loopLag : Limit::loopBusy, wire::errorAtCapacity,
                     std::string("the relay is too busy to take ") + what + " now; try again in a few seconds");
}

void Server::scheduleRefresh() {
    refreshTimer.expires_after(std::max(settings_.directoryExpiry / 3, std::chrono::milliseconds(10)));
    refreshTimer.async_wait([self = shared_from_this()](boost::system::error_code error) {
        if (error || self->stopping) return;
        self->shared->directory().refresh(self->share->limits.roomKeys());
        if (self->store && self->shared->reachable()) {
            const std::uint64_t turn = self->refreshes++ % 3;
            for (std::size_t at = 0; at < self->share->loops.size(); ++at)
                if (const std::shared_ptr<Server> loop = self->loopAt(at))
                    asio::post(loop->io, [loop, turn] { loop->refreshStoredRooms(turn); });
        }
        self->scheduleRefresh();
    });
}

// [Stopping]

void Server::drain(std::function<void()> finished) {
    asio::post(io, [self = shared_from_this(), finished = std::move(finished)]() mutable {
        self->drained = std::move(finished);
        for (std::size_t at = 0; at < self->share->loops.size(); ++at)
            if (const std::shared_ptr<Server> loop = self->loopAt(at); loop && loop != self)
                asio::post(loop->io, [loop] { loop->startDraining(); });
        self->startDraining();
    });
}

void Server::startDraining() {
    if (stopping || draining) return;
    draining = true;
    log.write("draining: no new rooms; rooms left: " + std::to_string(rooms.roomCount()));
    if (shared && index == 0) shared->directory().leaveNodes();
    if (rooms.roomCount() == 0) loopDrained();
}

void Server::stop() {
    asio::post(io, [self = shared_from_this()] { self->shutDown(); });
}

void Server::shutDown() {
    if (stopping) return;
    stopping = true;
    log.write("shutting down; open connections: " + std::to_string(sessions.size()));
    boost::system::error_code ignored;
    acceptor.close(ignored);
    sweepTimer.cancel();
    lagTimer.cancel();
    refreshTimer.cancel();
    acceptRetryTimer.cancel();
    if (shared && index == 0) shared->directory().stop(share->limits.roomKeys());
    for (const auto& [id, session] : sessions) session->shutdown();
    if (sessions.empty()) return;
    stopTimer.expires_after(Session::closeTimeout);
    stopTimer.async_wait([self = shared_from_this()](boost::system::error_code error) {
        if (error) return;
        for (const auto& [id, session] : self->sessions) session->drop(CloseReason::shutdown);
    });
}

void Server::abandon() {
    abandoned = true;
    stopping = true;
    boost::system::error_code ignored;
    acceptor.close(ignored);
    sweepTimer.cancel();
    lagTimer.cancel();
    refreshTimer.cancel();
    acceptRetryTimer.cancel();
    stopTimer.cancel();
    if (shared && index == 0) shared->directory().abandon();
    for (const auto& [id, session] : sessions) session->drop(CloseReason::shutdown);
}

// [Sessions]

void Server::answerHttp(const HttpRequest& request, std::function<void(HttpAnswer)> answered) {
    switch (request.route) {
        case HttpRoute::metrics: answerMetrics(std::move(answered)); return;
        case HttpRoute::health: answered(plainAnswer(200, "text/plain; charset=utf-8", "ok\n")); return;
        case HttpRoute::webFile: answered(serveFile(settings_.webRoot, request)); return;
        case HttpRoute::roomProtocol:
        case HttpRoute::notFound: break;
    }
    answered(HttpAnswer{});
}

void Server::received(Session& session, bool isText, std::string_view payload) {
    // Whoever this message gives something to write writes it once it is handled: one write per peer, with
    // no handler posted for each and no turn of the loop before it goes.
    handlingMessage = true;
    handleMessage(session, isText, payload);
    handlingMessage = false;
    // Swapped, not moved out, so that the two vectors keep their room from one message to the next.
    flushing.swap(flushAfterMessage);
    for (const std::shared_ptr<Session>& waiting : flushing) waiting->flushQueued();
    flushing.clear();
}

bool Server::takeFlush(std::shared_ptr<Session> session) {
    if (!handlingMessage) return false;
    flushAfterMessage.push_back(std::move(session));
    return true;
}

void Server::handleMessage(Session& session, bool isText, std::string_view payload) {
    ++metrics.messagesIn;
    const TimePoint now = Clock::now();
    // A loop far behind comes to its timers seldom (Asio runs them once it has worked through the sockets
    // that were ready), so a message that finds the probe overdue by the bound takes it at once.
    if (now - lagProbeDue > shedding.bound()) probeLag(now);
    if (!session.takeMessageToken(now)) {
        session.closeWith(close_code::policy_error, CloseReason::tooManyMessages);
        return;
    }
    const bool pastHello = rooms.hasClient(session.id());
    // Before hello anything wrong ends the connection: it is not speaking this protocol.
    const auto refuseFirst = [&](std::string request, std::string message) {
        refuse(session, std::move(request), Refusal{wire::errorInvalidRequest, std::move(message)});
        if (!pastHello) session.closeWith(close_code::policy_error, CloseReason::protocolError);
    };
    if (!isText) {
        refuseFirst("", "binary messages are not understood; send JSON text");
        return;
    }
    const auto decoded = wire::decodeClientMessage(payload);
    if (const auto* failure = std::get_if<wire::DecodeFailure>(&decoded)) {
        refuseFirst(failure->request, failure->message);
        return;
    }
    const auto& message = std::get<wire::ClientMessage>(decoded);
    if (!pastHello) {
        if (const auto* greeting = std::get_if<wire::Hello>(&message))
            hello(session, *greeting);
        else
            refuseFirst(wire::opName(message), "the first message must be hello");
        return;
    }
    const wire::ClientMessage request = asProtocol(message, session.protocol());
    if (moveToRoomLoop(session, request, payload.size())) return;
    if (Outcome refusal = handle(session, request, payload.size(), now))
        refuse(session, wire::opName(request), std::move(*refusal));
}

void Server::hello(Session& session, const wire::Hello& hello) {
    const std::string address = session.addressKey();
    std::optional<Refusal> full = lagRefusal("a connection");
    if (!full) {
        if (const std::optional<Limit> limit = share->limits.admit(session.id(), address)) {
            if (*limit == Limit::connections)
                full = refusedBy(Limit::connections, wire::errorAtCapacity, "the relay is full; try again later");
            else
                full = refusedBy(Limit::connectionsPerAddress, wire::errorAtCapacity,
                                 "too many connections from this address: the relay takes " +
                                     std::to_string(settings_.maxConnectionsPerAddress) + " from one; try again later");
        }
    }
    if (full) {
        refuse(session, "hello", std::move(*full));
        session.closeWith(close_code::try_again_later, CloseReason::refusedAtCapacity);
        return;
    }
    std::string token = newToken();
    const int protocol = std::min(hello.protocol, wire::protocolVersion);
    rooms.addClient(session.id(), hello.version, hello.nickname, token, protocol);
    session.markPastHello(protocol);
    sendTo(session, wire::Welcome{std::move(token), protocol});
}

template <typename Attempt>
Outcome Server::limitedJoin(Session& session, TimePoint now, Attempt attempt) {
    if (rooms.isInRoom(session.id())) return Refusal{wire::errorInvalidRequest, "already in a room; leave it first"};
    const std::string address = session.addressKey();
    if (share->limits.joinBlocked(address, now))
        return Refusal{wire::errorTooManyFailedJoins, "too many failed joins from this address; wait a minute"};
    Outcome outcome = attempt();
    if (outcome && (outcome->code == wire::errorNoSuchRoom || outcome->code == wire::errorRoomFull))
        share->limits.joinFailed(address, now);
    return outcome;
}

// [Several relays]

Session* Server::sessionOf(ConnectionId id) {
    const auto found = sessions.find(id);
    return found == sessions.end() ? nullptr : found->second;
}

Outcome Server::create(Session& session, const wire::CreateRoom& request, TimePoint now) {
    const ConnectionId id = session.id();
    if (draining && !rooms.isInRoom(id)) return createWhileDraining(session, request);
    if (!rooms.isInRoom(id)) {
        if (std::optional<Refusal> busy = lagRefusal("a room")) return busy;
        if (Outcome refusal = roomQuotaRefusal(id)) return refusal;
    }
    const std::optional<RoomKey> key = rooms.keyFor(id, request.room);
    // Whatever this relay refuses alone it refuses before asking the directory.
    if (!shared || !key || rooms.isInRoom(id) || share->limits.rooms() >= settings_.maxRooms ||
        rooms.hasRoom(*key, now))
        return createHere(id, request, now);
    if (claiming.contains(*key)) return Refusal{wire::errorRoomExists, "a room of that name exists"};
    if (!shared->reachable())
        return Refusal{wire::errorAtCapacity, "the room directory cannot be reached; try again later"};
    claiming.insert(*key);
    awaiting.insert(id);
    shared->claim(*key, [self = shared_from_this(), id, request, key = *key](SharedRooms::Claim claim) {
        self->onClaimed(id, request, key, claim);
    });
    return std::nullopt;
}

void Server::onClaimed(ConnectionId id, const wire::CreateRoom& request, const RoomKey& key, SharedRooms::Claim claim) {
    if (abandoned) return;
    // The marks are cleared before looking at the answer, whatever it is. Left behind, they would
    // keep the name refused and the connection stuck on its pending request.
    claiming.erase(key);
    awaiting.erase(id);
    Session* session = sessionOf(id);
    if (claim == SharedRooms::Claim::claimed) {
        // Other connections of its address may have made rooms while the directory answered.
        Outcome refusal = !session || stopping ? Refusal{wire::errorInvalidRequest, "gone"} : roomQuotaRefusal(id);
        // The rooms may have changed during the wait, so creation can still be refused here, and
        // the current time is read again.
        if (!refusal) refusal = createHere(id, request, Clock::now());
        if (!refusal) return;
        // The name was won but no room came of it, so it is given back; otherwise the directory
        // would go on listing a room that nobody holds. This also covers a client that left while
        // waiting.
        shared->release(key);
        if (session) refuse(*session, "create", std::move(*refusal));
        return;
    }
    if (!session) return;
    if (claim == SharedRooms::Claim::taken)
        refuse(*session, "create", Refusal{wire::errorRoomExists, "a room of that name exists"});
    else if (claim == SharedRooms::Claim::settling)
        refuse(*session, "create",
               Refusal{wire::errorAtCapacity, "the room directory is gathering its rooms again; try again in a few seconds"});
    else
        refuse(*session, "create", Refusal{wire::errorAtCapacity, "the room directory cannot be reached; try again later"});
}

Outcome Server::createHere(ConnectionId id, const wire::CreateRoom& request, TimePoint now) {
    // The room's place among the relay's rooms, and against its maker's quotas, is taken before it is made:
    // another loop may be making one at the same time.
    const std::optional<RoomKey> key = rooms.keyFor(id, request.room);
    const bool reserved = key && !rooms.isInRoom(id) && !rooms.hasRoom(*key, now);
    if (reserved) {
        if (const std::optional<Limit> limit = share->limits.reserveRoom(*key, id)) {
            if (*limit != Limit::rooms) return quotaRefusal(*limit);
            return refusedBy(Limit::rooms, wire::errorAtCapacity, "the relay holds all the rooms it may");
        }
    }
    Outcome refusal = rooms.createRoom(id, request, now);
    if (refusal && reserved) share->limits.roomRemoved(*key);
    if (refusal && refusal->code == wire::errorAtCapacity) metrics.countRefusal(Limit::rooms);
    return refusal;
}

Outcome Server::createWhileDraining(Session& session, const wire::CreateRoom& request) {
    // Version 1 knows only "at capacity" for it; version 2 learns that the relay is going away.
    const Refusal closing{session.protocol() >= 2 ? wire::errorClosing : wire::errorAtCapacity,
                          "this relay is closing for an update and takes no new rooms"};
    // Another relay can be offered only if there is a reachable directory to find one and the
    // client understands redirect. Otherwise the refusal is immediate and nothing is marked as
    // awaiting.
    if (!shared || session.protocol() < 2 || !shared->reachable()) return closing;
    const ConnectionId id = session.id();
    awaiting.insert(id);
    // closing is copied into the callback as the fallback: it is sent when no other node is found,
    // and redirect() sends it when the address found is not valid.
    shared->findOtherNode([self = shared_from_this(), id, room = request.room, closing](const SharedRooms::Holder& node) {
        if (self->abandoned) return;
        self->awaiting.erase(id);
        Session* waiting = self->sessionOf(id);
        if (!waiting) return;
        if (node && !node->empty())
            self->redirect(*waiting, "create", room, *node, closing);
        else
            self->refuse(*waiting, "create", closing);
    });
    return std::nullopt;
}

// The two overloads differ only in the room call, which lets the templates below handle join and
// rejoin with one body.
Outcome Server::attemptJoin(Session& session, const wire::JoinRoom& request, TimePoint now) {
    return limitedJoin(session, now, [&] { return rooms.joinRoom(session.id(), request, now); });
}

Outcome Server::attemptJoin(Session& session, const wire::RejoinRoom& request, TimePoint now) {
    return limitedJoin(session, now, [&] { return rooms.rejoinRoom(session.id(), request, now); });
}

template <typename Request>
Outcome Server::joinAnywhere(Session& session, const Request& request, TimePoint now, bool mayWait) {
    const ConnectionId id = session.id();
    const std::optional<RoomKey> key = rooms.keyFor(id, request.room);
    // A rejoin's place is wherever its room is; a join of a room held here counts only while the directory
    // agrees.
    const bool joinsHere = key && rooms.hasRoom(*key, now) &&
                           (std::is_same_v<Request, wire::RejoinRoom> || !heldElsewhere.contains(*key));
    const bool local = !shared || !key || rooms.isInRoom(id) || joinsHere ||
                       share->limits.joinBlocked(session.addressKey(), now);
    // Just started, the relay is not connected to Redis yet while its old room's members come back to it.
    // Only the first loop knows at once; another asks it (DirectoryLink.h).
    if (!local && store && mayWait && (!shared->onDirectoryLoop() || !shared->reachable())) {
        awaitDirectory(id, request, now + directoryWait);
        return std::nullopt;
    }
    if (local || !shared->reachable()) return attemptJoin(session, request, now);
    awaiting.insert(id);
    shared->findHolder(*key, [self = shared_from_this(), id, request](const SharedRooms::Holder& holder) {
        self->onHolderFound(id, request, holder);
    });
    return std::nullopt;
}

template <typename Request>
void Server::awaitDirectory(ConnectionId id, const Request& request, TimePoint until) {
    awaiting.insert(id);
    shared->askReachable([self = shared_from_this(), id, request, until](bool reachable) {
        if (self->abandoned) return;
        Session* session = self->sessionOf(id);
        if (!session || self->stopping) return void(self->awaiting.erase(id));
        if (!reachable && Clock::now() < until) {
            auto timer = std::make_shared<asio::steady_timer>(self->io, directoryPoll);
            timer->async_wait([self, timer, id, request, until](boost::system::error_code) {
                if (!self->abandoned) self->awaitDirectory(id, request, until);
            });
            return;
        }
        self->awaiting.erase(id);
        if (Outcome refusal = self->joinAnywhere(*session, request, Clock::now(), false))
            self->refuse(*session, wire::opName(wire::ClientMessage{request}), std::move(*refusal));
    });
}

template <typename Request>
void Server::onHolderFound(ConnectionId id, const Request& request, const SharedRooms::Holder& holder) {
    if (abandoned) return;
    awaiting.erase(id);
    Session* session = sessionOf(id);
    if (!session) return;
    const char* op = wire::opName(wire::ClientMessage{request});
    if (holder && !holder->empty() && *holder != shared->publicUrl()) {
        redirect(*session, op, request.room, *holder,
                 Refusal{wire::errorNoSuchRoom, "the room is held by another relay: " + holder->substr(0, 150)});
        return;
    }
    // Nobody holds it, or the name is this relay's from before it restarted: its state may be in Redis.
    if (holder && store) {
        const std::optional<RoomKey> key = rooms.keyFor(id, request.room);
        if (key && !rooms.hasRoom(*key, Clock::now())) return takeOver(id, request, *key);
    }
    if (Outcome refusal = attemptJoin(*session, request, Clock::now())) refuse(*session, op, std::move(*refusal));
}

template <typename Request>
void Server::takeOver(ConnectionId id, const Request& request, const RoomKey& key) {
    awaiting.insert(id);
    // The claim makes this relay the one that loads the room: a write of the relay that held it before is
    // refused from then on (RoomStore.h), and another relay's claim fails.
    shared->claim(key, [self = shared_from_this(), id, request, key](SharedRooms::Claim claim) {
        if (self->abandoned) return;
        if (claim == SharedRooms::Claim::claimed) {
            self->store->load(key, [self, id, request, key](std::optional<StoredRoom> stored, bool) {
                self->onStoredRoomLoaded(id, request, key, std::move(stored));
            });
            return;
        }
        if (claim != SharedRooms::Claim::taken) return self->onStoredRoomLoaded(id, request, key, std::nullopt);
        // Another relay claimed it meanwhile, and may be loading it: the request goes where it is.
        self->shared->findHolder(key, [self, id, request, key](const SharedRooms::Holder& holder) {
            if (self->abandoned) return;
            if (holder && !holder->empty() && *holder != self->shared->publicUrl()) {
                self->awaiting.erase(id);
                if (Session* session = self->sessionOf(id))
                    self->redirect(*session, wire::opName(wire::ClientMessage{request}), request.room, *holder,
                                   Refusal{wire::errorNoSuchRoom, "the room is held by another relay: " + holder->substr(0, 150)});
                return;
            }
            self->onStoredRoomLoaded(id, request, key, std::nullopt);
        });
    });
}

template <typename Request>
void Server::onStoredRoomLoaded(ConnectionId id, const Request& request, const RoomKey& key,
                                std::optional<StoredRoom> stored) {
    if (abandoned) return;
    awaiting.erase(id);
    const TimePoint now = Clock::now();
    if (stored && !rooms.hasRoom(key, now)) {
        const std::size_t events = stored->events.size();
        const std::int64_t lastSeq = stored->lastSeq;
        if (rooms.restoreRoom(key, std::move(*stored), now, wallClockMs())) {
            ++metrics.roomsLoaded;
            log.write("room " + key.name + " of version " + quoted(key.version) + " loaded from redis: last event " +
                      std::to_string(lastSeq) + ", " + std::to_string(events) + " kept");
        }
    }
    // A name claimed for nothing is given back at once.
    if (!rooms.hasRoom(key, now) && shared) shared->release(key);
    Session* session = sessionOf(id);
    if (!session) return;
    if (Outcome refusal = attemptJoin(*session, request, now))
        refuse(*session, wire::opName(wire::ClientMessage{request}), std::move(*refusal));
}

void Server::redirect(Session& session, const std::string& request, const std::string& room, const std::string& url,
                      Refusal versionOne) {
    // What another relay wrote in the directory is checked like anything else that comes in.
    const bool valid = url.size() <= wire::maxUrlCharacters && wire::parseServerAddress(url).has_value();
    // A client that cannot follow the redirect, or an address that fails the check, gets the
    // caller's refusal instead, and metrics.redirects stays unchanged.
    if (session.protocol() < 2 || !valid) {
        refuse(session, request, std::move(versionOne));
        return;
    }
    ++metrics.redirects;
    sendTo(session, wire::Redirect{request, room, url});
}

Outcome Server::handle(Session& session, const wire::ClientMessage& message, std::size_t bytes, TimePoint now) {
    const ConnectionId id = session.id();
    // One request at a time may wait for the directory, and until it is answered all others are
    // refused. Without this a client could change its room while a callback is about to act for
    // it.
    if (awaiting.contains(id)) return Refusal{wire::errorInvalidRequest, "a request is pending; wait for its answer"};
    return std::visit(
        [&](const auto& request) -> Outcome {
            using Request = std::decay_t<decltype(request)>;
            if constexpr (std::is_same_v<Request, wire::Hello>) {
                // The first hello is taken by received() and never gets this far, so one arriving
                // here is a repeat.
                return Refusal{wire::errorInvalidRequest, "hello was said already"};
            } else if constexpr (std::is_same_v<Request, wire::SetNickname>) {
                rooms.setNickname(id, request);
                return std::nullopt;
            } else if constexpr (std::is_same_v<Request, wire::CreateRoom>) {
                return create(session, request, now);
            } else if constexpr (std::is_same_v<Request, wire::JoinRoom> || std::is_same_v<Request, wire::RejoinRoom>) {
                return joinAnywhere(session, request, now);
            } else if constexpr (std::is_same_v<Request, wire::LeaveRoom>) {
                return rooms.leaveRoom(id, request, now);
            } else if constexpr (std::is_same_v<Request, wire::SendEvent>) {
                // Checked before the rooms see the event, so one too large to pass on is not sent
                // to the room at all.
                if (Outcome refusal = eventSizeRefusal(request, bytes)) return refusal;
                return rooms.sendEvent(id, request);
            } else {
                // When a new kind of client message is added, this stops the build until it has a
                // branch of its own, instead of letting it be treated as loadScreen.
                static_assert(std::is_same_v<Request, wire::LoadScreen>);
                return rooms.loadScreen(id, request);
            }
        },
        message);
}

// Errors to clients leave through here, so the count for each code matches the errors handed to
// sessions.
void Server::refuse(Session& session, std::string request, Refusal refusal) {
    ++metrics.errorsByCode[refusal.code];
    sendTo(session, wire::Error{std::move(request), refusal.code, std::move(refusal.message)});
}

// Counts when the refusal is built, not when it is sent. Call it only once the request is certain
// to be refused.
Refusal Server::refusedBy(Limit limit, int code, std::string message) {
    metrics.countRefusal(limit);
    return Refusal{code, std::move(message)};
}

Outcome Server::roomQuotaRefusal(ConnectionId id) {
    const std::optional<Limit> limit = share->limits.roomRefusal(id);
    if (!limit) return std::nullopt;
    return quotaRefusal(*limit);
}

Refusal Server::quotaRefusal(Limit limit) {
    const bool ofConnection = limit == Limit::roomsPerConnection;
    const std::size_t cap = ofConnection ? settings_.maxRoomsPerConnection : settings_.maxRoomsPerAddress;
    return refusedBy(limit, wire::errorAtCapacity,
                     std::string(ofConnection ? "this connection" : "this address") + " made " + std::to_string(cap) +
                         " rooms that are still open, as many as the relay allows; try again when one has ended");
}

// Two steps keep the usual case cheap. If the limit were 1000 bytes and the growth 50, an event of
// 900 would pass unmeasured, since 950 fits; one of 980 would be measured, and refused only if its
// relayed form exceeded 1000.
Outcome Server::eventSizeRefusal(const wire::SendEvent& event, std::size_t bytes) {
    // Only an event near the limit is written out to be measured.
    if (bytes + eventGrowth <= wire::maxMessageBytes) return std::nullopt;
    const std::size_t relayed = largestRelayedBytes(event);
    if (relayed <= wire::maxMessageBytes) return std::nullopt;
    return refusedBy(Limit::eventSize, wire::errorInvalidRequest,
                     "the event is too large: passed on with from and seq it may take " + std::to_string(relayed) +
                         " bytes, and a client reads at most " + std::to_string(wire::maxMessageBytes));
}

void Server::sendTo(Session& session, const wire::ServerMessage& message) {
    // Behind what is held for a connection, never before it. Before hello nothing of a room can be held for
    // it: the answer to its hello goes at once (a refusal must reach it before the close that follows).
    if (holdsMessages() && rooms.hasClient(session.id())) {
        hold([this, id = session.id(), message] {
            if (Session* receiver = sessionOf(id)) sendNow(*receiver, message);
        });
        return;
    }
    sendNow(session, message);
}

void Server::sendNow(Session& session, const wire::ServerMessage& message) {
    if (session.send(SharedText(wire::encode(asProtocol(message, session.protocol()))))) ++metrics.messagesOut;
}

void Server::ended(Session& session, CloseReason reason) {
    const ConnectionId id = session.id();
    sessions.erase(id);
    awaiting.erase(id);
    shedConnections.erase(id);
    share->limits.disconnected(id);
    if (reason == CloseReason::slowReader) ++metrics.slowReadersDropped;
    if (!abandoned) log.write("connection " + std::to_string(id) + " closed: " + closeReasonText(reason));
    rooms.removeClient(id, Clock::now());
    ++endedSinceTrim;
    if (stopping && sessions.empty()) stopTimer.cancel();
}

std::string Server::newToken() {
    constexpr char digits[] = "0123456789abcdef";
    std::string token;
    token.reserve(wire::tokenHexDigits);
    // A pass adds eight digits from one 32-bit draw, lowest four bits first: 0x1234abcd gives
    // "dcba4321". The length is checked only between passes, so tokenHexDigits has to be a
    // multiple of 8 for an exact fit.
    while (token.size() < wire::tokenHexDigits) {
        std::uint32_t bits = static_cast<std::uint32_t>(randomDevice());
        for (int digit = 0; digit < 8; ++digit, bits >>= 4) token += digits[bits & 15];
    }
    return token;
}

// [RoomEvents]

void Server::deliver(const std::vector<ConnectionId>& receivers, const wire::ServerMessage& message) {
    if (holdsMessages()) {
        hold([this, receivers, message] { deliverNow(receivers, message); });
        return;
    }
    deliverNow(receivers, message);
}

void Server::deliverNow(const std::vector<ConnectionId>& receivers, const wire::ServerMessage& message) {
    SharedText texts[wire::protocolVersion + 1];
    deliverTexts(receivers, message, texts);
}

void Server::deliverEvent(const std::vector<ConnectionId>& receivers, const wire::EventArrived& event,
                          const SharedText& newestForm) {
    if (holdsMessages()) {
        hold([this, receivers, event, newestForm] { deliverEventNow(receivers, event, newestForm); });
        return;
    }
    deliverEventNow(receivers, event, newestForm);
}

void Server::deliverEventNow(const std::vector<ConnectionId>& receivers, const wire::EventArrived& event,
                             const SharedText& newestForm) {
    SharedText texts[wire::protocolVersion + 1];
    texts[wire::protocolVersion] = newestForm;
    deliverTexts(receivers, event, texts);
}

void Server::deliverTexts(const std::vector<ConnectionId>& receivers, const wire::ServerMessage& message,
                          SharedText (&texts)[wire::protocolVersion + 1]) {
    // Encoded once for each protocol spoken among the receivers, shared by their queues.
    for (const ConnectionId id : receivers) {
        const auto found = sessions.find(id);
        if (found == sessions.end()) continue;
        Session& session = *found->second;
        const int protocol = std::clamp(session.protocol(), 1, wire::protocolVersion);
        SharedText& text = texts[protocol];
        if (!text) text = SharedText(wire::encode(asProtocol(message, protocol)));
        if (session.send(text)) ++metrics.messagesOut;
    }
}

void Server::replay(ConnectionId connection, const std::vector<SharedText>& events) {
    if (holdsMessages()) {
        hold([this, connection, events] { replayNow(connection, events); });
        return;
    }
    replayNow(connection, events);
}

void Server::replayNow(ConnectionId connection, const std::vector<SharedText>& events) {
    const auto found = sessions.find(connection);
    if (found == sessions.end()) return;
    Session& session = *found->second;
    for (const SharedText& event : events) {
        // Only the newest protocol asks for a replay; should an older one ever do, it gets its own form.
        SharedText text = event;
        if (session.protocol() < wire::protocolVersion) {
            const auto decoded = wire::decodeServerMessage(event.view());
            const auto* message = std::get_if<wire::ServerMessage>(&decoded);
            if (!message) continue;
            text = SharedText(wire::encode(asProtocol(*message, session.protocol())));
        }
        if (session.sendBurst(std::move(text))) ++metrics.messagesOut;
    }
    metrics.eventsReplayed += events.size();
}

void Server::replaced(ConnectionId connection) {
    if (holdsMessages()) {
        hold([this, connection] { replacedNow(connection); });
        return;
    }
    replacedNow(connection);
}

void Server::replacedNow(ConnectionId connection) {
    const auto found = sessions.find(connection);
    if (found != sessions.end()) found->second->closeWith(close_code::policy_error, CloseReason::replaced);
}

void Server::roomCreated(const RoomKey& key) {
    if (!abandoned) log.write("room " + key.name + " of version " + quoted(key.version) + " created");
}

void Server::roomRemoved(const RoomKey& key, RoomRemoval removal) {
    if (abandoned) return;
    ++endedSinceTrim;
    share->limits.roomRemoved(key);
    heldElsewhere.erase(key);
    log.write("room " + key.name + " of version " + quoted(key.version) + " removed: " + removalName(removal));
    // With the rooms' state in Redis, the name goes with the state, in one script (RoomStore.h).
    if (shared && !store) shared->release(key);
    if (draining && rooms.roomCount() == 0 && !stopping) {
        // Not from inside the room logic, which is still in the call that removed the room.
        asio::post(io, [self = shared_from_this()] { self->loopDrained(); });
    }
}

}  // namespace relay

namespace relay {

// [Stored rooms] The order that makes a room outlive its relay: whatever a member could have seen of a room
// is in Redis before the relay could die without it. So nothing the room logic says goes out while a change
// of a room is not yet written: the messages wait behind the writes of the changes made before them (all the
// changes made in one turn of the loop are written together, one script per room, pipelined), and go out in
// the order they were made once Redis has answered. A write that fails (Redis cannot be reached) holds them on
// until a write is answered once Redis is back: meanwhile this relay may have been taken for dead and its room
// taken on by another, and a room found so is given up, its members closed before anything held reaches them.
// So play on a relay cut off from Redis waits for it, as new rooms do.

bool Server::holdsMessages() const {
    return store && (!unsealed.empty() || !held.empty() || rooms.hasChanges() || writesAnswered < writesIssued);
}

void Server::hold(std::function<void()> send) {
    unsealed.push_back(std::move(send));
    settleSoon();
    if (!heldPastBound && unsealed.size() + held.size() >= settings_.maxHeldMessages) closeRoomsUntilStored();
}

void Server::closeRoomsUntilStored() {
    // Redis has not answered for a while and the rooms go on talking: what they say is held in memory,
    // without end unless they stop. Their members are closed and come back (refused until Redis answers,
    // then rejoining with the replay of what they missed): nothing is lost, and memory stops growing.
    heldPastBound = true;
    // The members first: a session closed here may end at once and leave `sessions`.
    std::vector<ConnectionId> members;
    for (const auto& [id, session] : sessions)
        if (rooms.isInRoom(id)) members.push_back(id);
    std::size_t closed = 0;
    for (const ConnectionId id : members) {
        const auto found = sessions.find(id);
        if (found == sessions.end()) continue;
        found->second->shed();
        ++closed;
    }
    metrics.sessionsShed += closed;
    log.write("redis: " + std::to_string(unsealed.size() + held.size()) +
              " messages wait for their rooms' writes: " + std::to_string(closed) +
              " members closed (1013), new connections and rooms refused until Redis answers");
}

void Server::settleSoon() {
    if (!store || settlePosted || abandoned) return;
    settlePosted = true;
    // After the handler that made the change, and whatever else it changes and says.
    asio::post(io, [self = shared_from_this()] {
        self->settlePosted = false;
        if (!self->abandoned) self->settle();
    });
}

void Server::settle() {
    std::vector<RoomChange> changes = rooms.takeChanges(Clock::now(), wallClockMs());
    if (!changes.empty()) {
        const std::uint64_t ticket = ++writesIssued;
        metrics.roomStateWrites += changes.size();
        store->write(
            changes,
            [self = shared_from_this(), ticket](const RoomKey& key, RoomStore::Written written) {
                if (written == RoomStore::Written::failed) self->lastFailedWrite = ticket;
                if (!self->abandoned) self->onStoredState(key, written);
            },
            [self = shared_from_this(), ticket] {
                // What waits behind a write that failed waits on for the next that Redis takes: until then the
                // room may have been taken on elsewhere (this relay's liveness lapsed with its connection), and
                // what it says here would part from what the other relay loaded.
                if (self->lastFailedWrite == ticket) return;
                self->writesAnswered = std::max(self->writesAnswered, ticket);
                if (!self->abandoned) self->releaseHeld();
            });
    }
    for (std::function<void()>& send : unsealed) held.emplace_back(writesIssued, std::move(send));
    unsealed.clear();
    releaseHeld();
}

void Server::releaseHeld() {
    while (!held.empty() && held.front().first <= writesAnswered) {
        std::function<void()> send = std::move(held.front().second);
        held.pop_front();
        send();
    }
    if (heldPastBound && held.empty() && unsealed.empty()) {
        heldPastBound = false;
        log.write("redis: the rooms' writes are answered again: new connections and rooms are taken again");
    }
}

void Server::refreshStoredRooms(std::uint64_t turn) {
    if (abandoned || stopping) return;
    for (const RoomKey& key : std::exchange(storeWholeLater, {})) rooms.storeWhole(key);
    // Every change written first, so that the seq each room is at is the one its state should have.
    settle();
    // A third of the rooms each time (each is touched every 15 s, its state kept for 60 s), so that Redis
    // works through fewer at once, and the writes behind them wait less.
    std::vector<std::pair<RoomKey, std::int64_t>> touched;
    std::uint64_t at = 0;
    for (auto& room : rooms.roomSeqs())
        if (at++ % 3 == turn) touched.push_back(std::move(room));
    touchStoredRooms(std::move(touched));
}

void Server::storeAgain() {
    if (abandoned || stopping) return;
    for (const RoomKey& key : std::exchange(storeWholeLater, {})) rooms.storeWhole(key);
    const std::uint64_t issued = writesIssued;
    settle();
    // Nothing to write: the rooms whose writes failed are gone, and what waited behind them may go.
    if (writesIssued == issued && lastFailedWrite == writesIssued) {
        writesAnswered = writesIssued;
        releaseHeld();
    }
    touchStoredRooms(rooms.roomSeqs());
}

void Server::touchStoredRooms(std::vector<std::pair<RoomKey, std::int64_t>> held) {
    store->touch(std::move(held), [self = shared_from_this()](const RoomKey& key) {
        if (self->abandoned) return;
        ++self->metrics.roomStatesRestored;
        self->log.write("redis: room " + key.name + " had no stored state, or an old one; storing it whole again");
        self->rooms.storeWhole(key);
    });
}

void Server::giveUpRoom(const RoomKey& key) {
    const std::optional<std::vector<ConnectionId>> members = rooms.giveUpRoom(key);
    if (!members) return;  // gone already: several writes of one turn may be refused
    ++metrics.roomsGivenUp;
    log.write("redis: room " + key.name + " was taken on by another relay; its " + std::to_string(members->size()) +
              " members here are sent there");
    // Before the messages held behind the refused write are let go: a closing session takes none of them.
    for (const ConnectionId id : *members) {
        const auto found = sessions.find(id);
        if (found != sessions.end()) found->second->closeWith(close_code::service_restart, CloseReason::roomTakenOn);
    }
}

void Server::onStoredState(const RoomKey& key, RoomStore::Written written) {
    switch (written) {
        case RoomStore::Written::stored: return;
        case RoomStore::Written::missing:
            ++metrics.roomStatesRestored;
            log.write("redis: room " + key.name + " had no stored state, or an old one; storing it whole again");
            rooms.storeWhole(key);
            return;
        case RoomStore::Written::heldElsewhere:
            ++metrics.roomStateWritesFailed;
            if (rooms.hasRoom(key, Clock::now()) && heldElsewhere.insert(key).second)
                log.write("redis: room " + key.name + " is held by another relay; its state here is no longer stored");
            return;
        case RoomStore::Written::takenOn:
            ++metrics.roomStateWritesFailed;
            giveUpRoom(key);
            return;
        case RoomStore::Written::failed:
            ++metrics.roomStateWritesFailed;
            // Not now: Redis is not answering, and a write made at once would fail at once. The messages held
            // behind it wait for the write made once Redis is back (settle()).
            storeWholeLater.insert(key);
            return;
    }
}

}  // namespace relay
