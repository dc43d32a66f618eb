#pragma once
// Server: the inside of a Relay. It owns the acceptor, the sessions' registry, the rooms, the limits and
// the one sweep timer, and turns what sessions receive into room requests and what rooms say into
// messages queued on sessions.
//
// It is held by shared_ptr: every session keeps it alive, so a Relay destroyed while handlers are still
// queued leaves nothing dangling. Everything runs on the io_context's thread; stop() posts itself there.
//
// A relay of several loops has one server on each (LoopSet.h): each owns its rooms and the sessions of their
// members. The first one listens and hands each accepted socket to the next loop in turn; a session that
// creates or joins a room of another loop moves there with that request, which the other loop then handles.
// What must hold over all loops (limits, connection numbers, the drain's end) is in the LoopShare.

#include <chrono>
#include <deque>
#include <memory>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>

#include "net/wire/Messages.h"
#include "relay/BusyShare.h"
#include "relay/LoadShedding.h"
#include "relay/Log.h"
#include "relay/LoopShare.h"
#include "relay/Metrics.h"
#include "relay/RoomDirectory.h"
#include "relay/RoomStore.h"
#include "relay/Session.h"
#include "relay/Settings.h"
#include "relay/DirectoryLink.h"
#include "relay/StoreLink.h"
#include "relay/SharedRooms.h"

namespace relay {

class Server : public SessionHost, public RoomEvents, public std::enable_shared_from_this<Server> {
public:
    using Clock = std::chrono::steady_clock;

    // `index`: this loop's place in share.loops; the first one listens.
    Server(boost::asio::io_context& io, Settings settings, LogSink sink, std::shared_ptr<LoopShare> share,
           std::size_t index);
    ~Server() override;

    // The bound address on the first loop, nothing on the others.
    boost::asio::ip::tcp::endpoint start();
    void stop();
    // On the first loop: every loop takes no new rooms; once the last one of every loop has ended,
    // `finished` is called here and every loop stops.
    void drain(std::function<void()> finished);
    // The Relay goes away without waiting: sockets closed, nothing logged any more.
    void abandon();

    // [SessionHost]
    const Settings& settings() const override { return settings_; }
    void answerHttp(const HttpRequest& request, std::function<void(HttpAnswer)> answered) override;
    void answeredHttp(unsigned status) override { metrics.countHttpAnswer(status); }
    void received(Session& session, bool isText, std::string_view payload) override;
    bool takeFlush(std::shared_ptr<Session> session) override;
    void ended(Session& session, CloseReason reason) override;

    // [RoomEvents]
    void deliver(const std::vector<ConnectionId>& receivers, const net::wire::ServerMessage& message) override;
    void deliverEvent(const std::vector<ConnectionId>& receivers, const net::wire::EventArrived& event,
                      const SharedText& newestForm) override;
    void replay(ConnectionId connection, const std::vector<SharedText>& events) override;
    void replaced(ConnectionId connection) override;
    void roomCreated(const RoomKey& key) override;
    void roomRemoved(const RoomKey& key, RoomRemoval removal) override;
    void roomStateChanged() override { settleSoon(); }

private:
    boost::asio::ip::tcp::endpoint listen();
    void acceptNext();
    void onAccepted(boost::system::error_code error, boost::asio::ip::tcp::socket socket,
                    const std::shared_ptr<Server>& owner);
    // On the loop that owns the socket from now on.
    void welcome(boost::asio::ip::tcp::socket socket);
    std::shared_ptr<Server> loopAt(std::size_t at) const;

    // [Loops] A create, join or rejoin of a room another loop holds: the session pauses and moves there, where
    // the request is handled. True when it goes.
    bool moveToRoomLoop(Session& session, const net::wire::ClientMessage& request, std::size_t bytes);
    void handOver(std::shared_ptr<Session> session, const std::shared_ptr<Server>& destination,
                  const net::wire::ClientMessage& request, std::size_t bytes);
    void adopt(const std::shared_ptr<Session>& session, const std::optional<ClientRecord>& client,
               const net::wire::ClientMessage& request, std::size_t bytes);
    // What /metrics says, added up over the loops on each loop's own thread.
    void answerMetrics(std::function<void(HttpAnswer)> answered);
    Gauges gauges() const;
    // This loop has no room left while draining; the last loop to say it ends the drain on the first.
    void loopDrained();
    void finishDraining();
    void scheduleSweep();
    void sweep();
    // [Load] The probe of the loop's lag, and the slowest readers closed when it says so.
    void scheduleLagProbe(TimePoint due);
    void probeLag(TimePoint ran);
    void shedSlowest(std::size_t count);
    std::optional<Refusal> lagRefusal(const char* what);
    void shutDown();

    void hello(Session& session, const net::wire::Hello& hello);

    // [Several relays] Requests that wait for the shared directory: the connection is marked awaiting, and
    // the answer goes out when the directory's does.
    Outcome create(Session& session, const net::wire::CreateRoom& request, TimePoint now);
    Outcome createWhileDraining(Session& session, const net::wire::CreateRoom& request);
    // The room made here and counted against its maker; the directory's refusal otherwise.
    Outcome createHere(ConnectionId id, const net::wire::CreateRoom& request, TimePoint now);
    void onClaimed(ConnectionId id, const net::wire::CreateRoom& request, const RoomKey& key, SharedRooms::Claim claim);
    // `mayWait`: a room that is not here waits (briefly) for the directory to be reachable, as it is not yet
    // just after the relay started, rather than be refused.
    template <typename Request>
    Outcome joinAnywhere(Session& session, const Request& request, TimePoint now, bool mayWait = true);
    template <typename Request>
    void awaitDirectory(ConnectionId id, const Request& request, TimePoint until);
    template <typename Request>
    void onHolderFound(ConnectionId id, const Request& request, const SharedRooms::Holder& holder);
    Outcome attemptJoin(Session& session, const net::wire::JoinRoom& request, TimePoint now);
    Outcome attemptJoin(Session& session, const net::wire::RejoinRoom& request, TimePoint now);
    // A version 2 client gets redirect; a version 1 client the error that stands for it.
    void redirect(Session& session, const std::string& request, const std::string& room, const std::string& url,
                  Refusal versionOne);
    Session* sessionOf(ConnectionId id);
    // [Stored rooms] A room that no relay holds is claimed and loaded from Redis, then joined.
    template <typename Request>
    void takeOver(ConnectionId id, const Request& request, const RoomKey& key);
    template <typename Request>
    void onStoredRoomLoaded(ConnectionId id, const Request& request, const RoomKey& key,
                            std::optional<StoredRoom> stored);
    // What the room logic says goes out only once the state it follows is in Redis (see Server.cpp).
    bool holdsMessages() const;
    void hold(std::function<void()> send);
    void settleSoon();
    void settle();
    void releaseHeld();
    void closeRoomsUntilStored();
    // The room was taken on by another relay: it goes from here, its members closed to rejoin there.
    void handleMessage(Session& session, bool isText, std::string_view payload);
    void giveUpRoom(const RoomKey& key);
    void onStoredState(const RoomKey& key, RoomStore::Written written);
    // Keeps the rooms' state from expiring, and writes whole those Redis lost.
    void touchStoredRooms(std::vector<std::pair<RoomKey, std::int64_t>> held);
    // Each loop's own rooms, at the first loop's word (it alone has the timer and hears of a new connection):
    // every change written, and a third of the rooms (the `turn`th), or all of them, touched.
    void refreshStoredRooms(std::uint64_t turn);
    void storeAgain();
    // What the room logic says, past the hold: the RoomEvents above hold it when they must.
    void sendNow(Session& session, const net::wire::ServerMessage& message);
    void deliverNow(const std::vector<ConnectionId>& receivers, const net::wire::ServerMessage& message);
    void deliverEventNow(const std::vector<ConnectionId>& receivers, const net::wire::EventArrived& event,
                         const SharedText& newestForm);
    void replayNow(ConnectionId connection, const std::vector<SharedText>& events);
    void replacedNow(ConnectionId connection);
    void scheduleRefresh();
    void startDraining();
    // `bytes`: the message as it came, which bounds how large it can be passed on.
    Outcome handle(Session& session, const net::wire::ClientMessage& message, std::size_t bytes, TimePoint now);
    // join and rejoin: the address limit around the attempt.
    template <typename Attempt>
    Outcome limitedJoin(Session& session, TimePoint now, Attempt attempt);
    void refuse(Session& session, std::string request, Refusal refusal);
    // [Limits] Each refusal by a limit is counted under it.
    Refusal refusedBy(Limit limit, int code, std::string message);
    Outcome roomQuotaRefusal(ConnectionId id);
    Refusal quotaRefusal(Limit limit);
    Outcome eventSizeRefusal(const net::wire::SendEvent& event, std::size_t bytes);
    void sendTo(Session& session, const net::wire::ServerMessage& message);
    // `texts` holds, by protocol, what was written already; the rest is written for the first receiver that
    // speaks it.
    void deliverTexts(const std::vector<ConnectionId>& receivers, const net::wire::ServerMessage& message,
                      SharedText (&texts)[net::wire::protocolVersion + 1]);
    std::string newToken();

    boost::asio::io_context& io;
    const Settings settings_;
    Log log;
    Metrics metrics;
    RoomDirectory rooms;
    const std::shared_ptr<LoopShare> share;
    const std::size_t index;
    const std::size_t eventGrowth;  // the most an event's message gains on its way
    LoadShedding shedding;
    BusyShare busy;
    std::unique_ptr<boost::asio::ssl::context> tls;  // set when the relay speaks TLS
    std::unique_ptr<DirectoryLink> shared;           // set when relays share a room directory
    std::unique_ptr<StoreLink> store;                // set with it: the rooms' state is kept in Redis too
    // [Stored rooms] Messages made since the last settle, and those sealed behind a write: each goes once the
    // writes up to its number are answered. Redis answers in order, so the numbers are answered in order.
    std::deque<std::function<void()>> unsealed;
    std::deque<std::pair<std::uint64_t, std::function<void()>>> held;
    std::uint64_t writesIssued = 0;
    std::uint64_t writesAnswered = 0;
    std::uint64_t lastFailedWrite = 0;  // the last batch of writes of which one was not answered
    bool heldPastBound = false;  // more than --max-held-messages wait: see closeRoomsUntilStored()
    bool settlePosted = false;
    std::uint64_t refreshes = 0;
    std::set<RoomKey> storeWholeLater;  // their writes failed: written whole once Redis answers again
    boost::asio::steady_timer refreshTimer;
    std::set<RoomKey> claiming;                      // names being claimed in the directory by this relay
    // Rooms that go on here for their members while the directory gives their names to another relay (this
    // one was taken for dead meanwhile): a newcomer is sent where the directory says, not into this room.
    std::set<RoomKey> heldElsewhere;
    // [Writes] The sessions a message being handled gave something to write (takeFlush).
    bool handlingMessage = false;
    std::vector<std::shared_ptr<Session>> flushAfterMessage;
    std::vector<std::shared_ptr<Session>> flushing;
    std::unordered_set<ConnectionId> awaiting;       // connections whose request waits for the directory
    std::unordered_set<ConnectionId> shedConnections;  // closing because the loop was behind
    std::function<void()> drained;
    bool draining = false;
    bool reportedDrained = false;
    boost::asio::ip::tcp::acceptor acceptor;
    std::size_t nextAcceptLoop = 0;
    boost::asio::steady_timer sweepTimer;
    boost::asio::steady_timer lagTimer;
    TimePoint lagProbeDue{};
    std::uint64_t lagProbeGeneration = 0;
    boost::asio::steady_timer acceptRetryTimer;
    boost::asio::steady_timer stopTimer;  // ends the closing handshakes that take too long at shutdown
    std::unordered_map<ConnectionId, Session*> sessions;  // each removes itself in ended()
    std::random_device randomDevice;
    // Rooms and connections ended since the heap was last trimmed (HeapTrim.h), and when that was.
    std::size_t endedSinceTrim = 0;
    TimePoint lastTrim{};
    bool started = false;
    bool stopping = false;
    bool abandoned = false;
};

}  // namespace relay
