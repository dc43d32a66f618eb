/*
 * Moves a session to the loop that holds the room it asks for, adds the loops' figures into one
 * metrics page, and ends a drain once the loops have reported themselves empty. A move takes three
 * steps: moveToRoomLoop pauses the session, handOver takes it out of this loop's records, and
 * adopt enters it in the other loop's and handles the request there. Work for another loop is
 * posted to its io_context, so each server's maps stay on one thread. What several threads do
 * touch is the LoopShare's atomic counter and the metrics gathering, which has a mutex.
 */
#include "relay/Server.h"

// The server's side of a relay of several loops (LoopSet.h): where a room lives, how a session moves there,
// and what the loops add up or end together.

#include <mutex>

#include <boost/asio/post.hpp>

#include "relay/Http.h"

namespace relay {

namespace asio = boost::asio;
namespace wire = net::wire;

namespace {

// Null for other requests, which then stay on the loop they came to. The pointer goes into
// `request` and is good only as long as that is.
const std::string* roomAsked(const wire::ClientMessage& request) {
    if (const auto* create = std::get_if<wire::CreateRoom>(&request)) return &create->room;
    if (const auto* join = std::get_if<wire::JoinRoom>(&request)) return &join->room;
    if (const auto* rejoin = std::get_if<wire::RejoinRoom>(&request)) return &rejoin->room;
    return nullptr;
}

HttpAnswer metricsAnswer(std::string body) {
    HttpAnswer answer;
    answer.status = 200;
    answer.contentType = metricsContentType;
    answer.body = std::move(body);
    return answer;
}

}  // namespace

// Each loop works out the same place for a key without asking the others, as long as the number of
// loops stays the same. With four loops, a version hash of 2 and a name hash of 5 give 2 * 31 + 5
// = 67, so loop 67 % 4 = 3.
std::size_t LoopShare::loopOf(const RoomKey& key) const {
    if (loops.size() <= 1) return 0;
    const std::size_t hash = std::hash<std::string>{}(key.version) * 31 + std::hash<std::string>{}(key.name);
    return hash % loops.size();
}

// Null for a place out of range and for a server already destroyed, so callers must check.
std::shared_ptr<Server> Server::loopAt(std::size_t at) const {
    return at < share->loops.size() ? share->loops[at].lock() : nullptr;
}

// [Moving]

bool Server::moveToRoomLoop(Session& session, const wire::ClientMessage& request, std::size_t bytes) {
    const ConnectionId id = session.id();
    // A connection that waits for an answer or is in a room stays, since this loop's records still
    // refer to it.
    if (share->loops.size() <= 1 || awaiting.contains(id) || rooms.isInRoom(id)) return false;
    const std::string* room = roomAsked(request);
    if (!room) return false;
    const std::optional<RoomKey> key = rooms.keyFor(id, *room);
    if (!key) return false;
    const std::size_t target = share->loopOf(*key);
    if (target == index) return false;
    const std::shared_ptr<Server> destination = loopAt(target);
    if (!destination) return false;
    // Nothing more of this connection is handled here; what it sent after the request waits in its streams.
    awaiting.insert(id);
    // The request is copied because the callback may run after the caller's reference has ended.
    session.pause([self = shared_from_this(), destination, request, bytes](std::shared_ptr<Session> paused) {
        self->handOver(std::move(paused), destination, request, bytes);
    });
    return true;
}

void Server::handOver(std::shared_ptr<Session> session, const std::shared_ptr<Server>& destination,
                      const wire::ClientMessage& request, std::size_t bytes) {
    const ConnectionId id = session->id();
    awaiting.erase(id);
    if (stopping) {
        // This loop is closing its connections, and this one would escape it.
        session->drop(CloseReason::shutdown);
        session->resume();
        return;
    }
    // From here until adopt() runs the connection is in neither loop's map; the shared_ptr in the
    // posted handler keeps the session alive.
    sessions.erase(id);
    shedConnections.erase(id);
    ++metrics.connectionsMoved;
    std::optional<ClientRecord> client = rooms.takeClient(id);
    if (!session->moveTo(destination->io, destination)) {
        // Its socket is closed: it finishes on the other loop, as a connection that went away.
        log.write("connection " + std::to_string(id) + " could not move to loop " + std::to_string(destination->index));
    }
    asio::post(destination->io, [destination, session = std::move(session), client = std::move(client), request, bytes] {
        destination->adopt(session, client, request, bytes);
    });
}

void Server::adopt(const std::shared_ptr<Session>& session, const std::optional<ClientRecord>& client,
                   const wire::ClientMessage& request, std::size_t bytes) {
    const ConnectionId id = session->id();
    // Session and client are entered before resume(), so that whatever it sets going finds the
    // connection known here.
    sessions.emplace(id, session.get());
    if (client) rooms.addClient(id, client->version, client->nickname, client->token, client->protocol);
    session->resume();
    // This loop may have begun to stop while the session was on its way, so it is closed here
    // instead of having its request handled.
    if (stopping) {
        if (abandoned)
            session->drop(CloseReason::shutdown);
        else
            session->shutdown();
        return;
    }
    if (Outcome refusal = handle(*session, request, bytes, Clock::now()))
        refuse(*session, wire::opName(request), std::move(*refusal));
}

// [Metrics]

Gauges Server::gauges() const {
    // Fractions are kept: 2500 microseconds become 0.0025 seconds.
    const auto seconds = [](std::chrono::microseconds lag) { return std::chrono::duration<double>(lag).count(); };
    return Gauges{rooms.clientCount(), sessions.size(), rooms.roomCount(), draining,
                  seconds(shedding.lag()), seconds(shedding.worstLag()), shedding.refusing(),
                  busy.share(), busy.refusing(),
                  // The directory's connection is the first loop's alone.
                  shared && index == 0 ? std::optional<bool>(shared->reachable()) : std::nullopt,
                  shared && index == 0 ? std::optional<DirectoryCounts>(shared->directory().counts()) : std::nullopt,
                  {}};
}

void Server::answerMetrics(std::function<void(HttpAnswer)> answered) {
    // Each loop reads its own figures on its own thread; the last to add them posts the page back here.
    struct Gathering {
        std::mutex mutex;
        Metrics metrics;
        Gauges gauges;
        std::vector<std::size_t> roomsByLoop;
        // Loops still to report, counted down under the mutex.
        std::size_t left = 0;
        std::function<void(HttpAnswer)> answered;
    };
    auto gathering = std::make_shared<Gathering>();
    gathering->left = share->loops.size();
    gathering->roomsByLoop.resize(share->loops.size());
    gathering->answered = std::move(answered);
    const auto add = [gathering, requester = shared_from_this()](std::size_t at, const Metrics* metrics,
                                                                 const Gauges* gauges) {
        const std::lock_guard lock(gathering->mutex);
        if (metrics) addLoop(gathering->metrics, *metrics);
        if (gauges) addLoop(gathering->gauges, *gauges);
        if (gauges) gathering->roomsByLoop[at] = gauges->rooms;
        // With three loops it goes 3, 2, 1, 0, and only the third call gets past this line.
        if (--gathering->left != 0) return;
        gathering->gauges.roomsByLoop = gathering->roomsByLoop;
        // Reading without the lock is fine there: no loop is left to add anything.
        asio::post(requester->io, [gathering] {
            gathering->answered(metricsAnswer(metricsText(gathering->metrics, gathering->gauges, residentMemoryBytes())));
        });
    };
    for (std::size_t at = 0; at < share->loops.size(); ++at) {
        const std::shared_ptr<Server> loop = loopAt(at);
        if (!loop) {
            // A loop that is gone must still be counted down, or the request would never be
            // answered; its room count stays 0.
            add(at, nullptr, nullptr);
            continue;
        }
        asio::post(loop->io, [loop, add, at] {
            const Gauges gauges = loop->gauges();
            add(at, &loop->metrics, &gauges);
        });
    }
}

// [Draining]

void Server::loopDrained() {
    // The flag lets a loop count itself once, however often it is found empty.
    if (reportedDrained || stopping) return;
    reportedDrained = true;
    // fetch_add gives the value before the addition: of three loops the last gets 2, and 2 + 1 is
    // no longer below 3.
    if (share->drainedLoops.fetch_add(1) + 1 < share->loops.size()) return;
    if (const std::shared_ptr<Server> first = loopAt(0)) asio::post(first->io, [first] { first->finishDraining(); });
}

void Server::finishDraining() {
    // A stop may have come between the post and this call.
    if (stopping) return;
    log.write("drained: the last room has ended");
    if (drained) drained();
    // This loop's own shutDown() is posted too, so it runs after this method has returned.
    for (std::size_t at = 0; at < share->loops.size(); ++at)
        if (const std::shared_ptr<Server> loop = loopAt(at)) asio::post(loop->io, [loop] { loop->shutDown(); });
}

}  // namespace relay
