#include "bench/relay-load/LoadRun.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <iomanip>
#include <memory>
#include <mutex>
#include <random>
#include <string_view>
#include <thread>
#include <vector>

#include "net/wire/Codec.h"

namespace relayload {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// Rounds to the nearest whole event, halves upward: 2.5 events per second for 3 s is 7.5 and gives
// 8.
std::uint64_t eventsPerClient(const LoadSettings& settings) {
    return static_cast<std::uint64_t>(std::llround(settings.rate * settings.seconds));
}

namespace {

// The game version the load clients say in hello: rooms are kept apart by version, so the load never meets
// a real game's rooms.
constexpr std::string_view loadVersion = "relay-load";
constexpr int eventCode = 1;
constexpr auto setupTick = std::chrono::milliseconds(1);
constexpr int ticksPerSweep = 250;  // the step timeouts are checked every quarter second
constexpr auto setupGrace = std::chrono::seconds(120);  // past the ramp, for the slowest setup

// The steady clock's zero point means nothing by itself, but sender and receiver live in the same
// process, so the difference of two readings is a true latency, and a change of the wall clock
// cannot disturb it.
std::int64_t nowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// What the threads share: the relay's address, the run's name and the open-connection counts.
struct Shared {
    // A reference: the settings must outlive the run, which they do as long as runLoad's caller
    // holds them until it returns.
    const LoadSettings& settings;
    tcp::endpoint relay;
    std::string hostHeader;
    std::string runName;  // keeps the rooms of two runs on one relay apart
    int clients = 0;

    // Connections past their WebSocket handshake, over all threads; peak is the highest value this
    // count has reached.
    std::atomic<int> open{0};
    std::atomic<int> peak{0};

    std::mutex mutex;
    std::condition_variable changed;
    int workersSetUp = 0;  // guarded by mutex

    Shared(const LoadSettings& given, tcp::endpoint endpoint, std::string host, std::string name)
        : settings(given), relay(endpoint), hostHeader(std::move(host)), runName(std::move(name)),
          clients(given.rooms * 2) {}

    void connectionOpened() {
        const int now = open.fetch_add(1, std::memory_order_relaxed) + 1;
        int seen = peak.load(std::memory_order_relaxed);
        // A failed exchange loads the current peak into seen, so the loop ends either when this
        // thread has stored its count or when another has stored one at least as high.
        while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {}
    }
    void connectionClosed() { open.fetch_sub(1, std::memory_order_relaxed); }

    // Called once by each worker; runLoad waits until the count equals the number of threads.
    // Raising the count under the mutex also makes what the worker wrote before it, such as
    // roomsReady, visible to the waiting thread.
    void workerSetUp() {
        {
            const std::lock_guard lock(mutex);
            ++workersSetUp;
        }
        changed.notify_all();
    }
};

std::string runName() {
    static constexpr char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::random_device entropy;
    std::uniform_int_distribution<int> digit(0, 35);
    std::string name = "L";
    for (int i = 0; i < 5; ++i) name += digits[digit(entropy)];
    return name;
}

// Pads the pair number to seven digits, so pair 42 of run LABCDE plays in LABCDE0000042. Longer
// numbers are kept whole, which keeps the names distinct.
std::string roomName(const std::string& run, int pair) {
    std::string number = std::to_string(pair);
    if (number.size() < 7) number.insert(0, 7 - number.size(), '0');
    return run + number;
}

class Worker;
struct Pair;

// One WebSocket connection of the load. Its steps run forward only; failed and closed are final. Every
// callback checks the step first, because closing the socket completes the pending operations with errors
// that are no longer news.
class Client {
public:
    // The creator goes from welcomed to entering at once; the joiner stays in welcomed until its
    // room exists. That is why welcomed has no timeout of its own in sweepTimeouts.
    enum class Step { idle, connecting, handshaking, greeting, welcomed, entering, inRoom, closing, closed, failed };

    Client(Worker& owner, Pair& pair, int number, bool creator);

    int number() const { return number_; }
    bool isCreator() const { return creator; }
    Step step() const { return step_; }
    bool isOpen() const { return open; }
    Clock::time_point stepSince() const { return since; }
    Pair& pair() { return pair_; }

    void start();
    void enterRoom();  // create for the first of a pair, join for the second
    void sendEvent();
    void close();
    void forceClose();  // the socket at once, no closing handshake
    // What this client sent and received, for the figures of the rooms kept to the end.
    std::uint64_t eventsSent() const { return sentCount; }
    std::uint64_t eventsReceived() const { return latenciesUs.size(); }
    const std::vector<std::uint32_t>& latenciesMicroseconds() const { return latenciesUs; }
    void fail(const std::string& kind);
    void abandon();     // never started: its pair was given up
    const char* awaited() const;

private:
    void moveTo(Step next);
    void onConnected(const beast::error_code& error);
    void onHandshake(const beast::error_code& error);
    void readNext();
    void onRead(const beast::error_code& error);
    void onReadFailed(const beast::error_code& error);
    void handle(const net::wire::ServerMessage& message, std::int64_t arrivedAt);
    void onEvent(const net::wire::EventArrived& event, std::int64_t arrivedAt);
    void send(std::string text);
    void writeEvent();
    void write(std::string text, bool isEvent);
    void onWritten(const beast::error_code& error);
    void startClose();
    void releaseSlot();
    void markClosed();

    Worker& worker;
    Pair& pair_;
    const int number_;
    const bool creator;
    websocket::stream<tcp::socket> ws;
    beast::flat_buffer incoming;

    Step step_ = Step::idle;
    Clock::time_point since = Clock::now();
    bool open = false;      // past the WebSocket handshake and not yet closed
    // Held from start() until welcome arrives or the client ends, so the limit on handshakes also
    // covers the hello and its answer.
    bool holdsSlot = false;  // counted among the handshakes in flight

    // Writing: one write in flight; setup messages queue behind it, events only count, so that each event
    // is stamped when it is really written.
    std::string outgoing;
    // While this is set, outgoing must not be touched, because the write in flight reads from it.
    bool writing = false;
    bool writingEvent = false;
    std::deque<std::string> queued;
    // Sends that came due during another write. They have no number or time yet; writeEvent gives
    // them both when their turn comes.
    std::uint64_t eventsWaiting = 0;
    bool closeWanted = false;

    // The event being sent, kept so that its texts reuse their storage.
    net::wire::ClientMessage eventMessage;
    // Goes up by one for each event written, starting at 0 like the partner's expectedSequence, so
    // that a gap or a swap shows at the receiver.
    std::uint64_t nextSequence = 0;
    // Room for any 64-bit number: the longest takes 20 characters, sign included.
    char numberText[24] = {};

    std::uint64_t sentCount = 0;
    std::vector<std::uint32_t> latenciesUs;  // of the events received, in microseconds

    int actor = 0;
    int partnerActor = 0;
    bool partnerGone = false;
    std::uint64_t expectedSequence = 0;
};

struct Pair {
    std::string room;
    std::unique_ptr<Client> first;   // creates the room
    std::unique_ptr<Client> second;  // joins it
    // Set when the creator has joined its own room; before that a join could reach the relay ahead
    // of the create, since the two travel on different connections.
    bool roomMade = false;
    // A pair is ready when the second has its joined answer and the first has been told of the
    // entry. The two messages arrive on different connections in either order, so each has its
    // flag and whichever comes last resolves the pair.
    bool secondIn = false;
    bool firstSawEntry = false;
    // Set once, by success or failure, and never taken back; the first verdict on a pair stands.
    bool resolved = false;
    bool ready = false;
};

class Worker {
public:
    Worker(Shared& shared, int index);

    void run();
    // Each of these is posted by the calling thread.
    void beginSetup(Clock::time_point start);
    void beginEvents(Clock::time_point start);
    void closeAll();

    // From the clients.
    void countError(const std::string& kind) { ++errors[kind]; }
    void slotFreed();
    void clientWelcomed(Client& client);
    void clientJoined(Client& client);
    void partnerEntered(Client& client);
    void clientFailed(Client& client);
    void clientClosed();
    void eventWritten() { sent.fetch_add(1, std::memory_order_relaxed); }
    void eventArrived(std::int64_t latency) {
        received.fetch_add(1, std::memory_order_relaxed);
        // The clamp comes before the cast, because a negative difference turned unsigned would
        // land in the top bucket and ruin the maximum.
        latencies.record(static_cast<std::uint64_t>(std::max<std::int64_t>(0, latency)));
    }
    void sendDelayed() { ++delayed; }

    asio::io_context& context() { return io; }
    Shared& common() { return shared; }

    // Polled by the calling thread while it waits.
    std::atomic<std::uint64_t> sent{0};
    std::atomic<std::uint64_t> received{0};
    // Says that the schedule has run out or was stopped; without it the drain could take a quiet
    // moment between two sends for the end.
    std::atomic<bool> sendingDone{false};

    // Read by the calling thread once the thread has ended.
    std::map<std::string, std::uint64_t> errors;
    LatencyHistogram latencies;
    std::uint64_t delayed = 0;
    int roomsReady = 0;
    int roomsKept = 0;
    std::uint64_t keptSent = 0;
    std::uint64_t keptReceived = 0;
    LatencyHistogram keptLatencies;

private:
    void countKeptRooms();
    void tick();
    void startDue();
    void sweepTimeouts(Clock::time_point now);
    void resolve(Pair& pair, bool ready);
    void sendDue();
    void finishSetupIfDone();

    Shared& shared;
    asio::io_context io{1};  // declared first among the asynchronous parts: the sockets go before it
    // Keeps io.run() from returning while nothing is pending, as before the first post and between
    // setup and sending; closeAll lets go of it.
    asio::executor_work_guard<asio::io_context::executor_type> keepRunning;
    asio::steady_timer setupTimer;
    asio::steady_timer eventTimer;
    asio::steady_timer closeTimer;

    // Held by pointer so that pairs and clients never move: callbacks capture the client's
    // address, and each client keeps a reference to its pair.
    std::vector<std::unique_ptr<Pair>> pairs;
    std::vector<Client*> clients;  // in the order of their numbers

    // setup
    Clock::time_point setupStart;
    Clock::time_point setupDeadline;
    std::size_t nextToStart = 0;
    int handshakesInFlight = 0;
    int handshakeLimit = 1;
    std::size_t pairsResolved = 0;
    int ticks = 0;
    bool setupReported = false;

    // events
    Clock::time_point eventStart;
    double periodNanoseconds = 0;
    std::uint64_t eventsEachClient = 0;
    std::vector<Client*> senders;
    std::vector<std::int64_t> phases;  // each sender's offset within the period, in nanoseconds
    std::size_t cursor = 0;
    std::uint64_t round = 0;

    int closing = 0;  // clients whose closing handshake is still going
};

// [Client]

Client::Client(Worker& owner, Pair& pair, int number, bool first)
    : worker(owner), pair_(pair), number_(number), creator(first), ws(owner.context()),
      eventMessage(net::wire::SendEvent{eventCode, net::Receivers::others, std::vector<std::string>(2)}) {
    // Messages go out as text frames. The read limit makes Beast fail the read on anything above
    // 64 KiB instead of letting the buffer grow.
    ws.text(true);
    ws.read_message_max(64 * 1024);
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = worker.common().settings.stepTimeout;
    // A client may rightly hear nothing for long, for example while other pairs are still setting
    // up, so silence must not end the connection from this side. The handshake limit above also
    // bounds Beast's closing handshake.
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws.set_option(timeouts);
}

void Client::moveTo(Step next) {
    step_ = next;
    since = Clock::now();
}

const char* Client::awaited() const {
    switch (step_) {
        case Step::idle: return "its turn to connect";
        case Step::connecting: return "the TCP connection";
        case Step::handshaking: return "the WebSocket handshake";
        case Step::greeting: return "welcome";
        case Step::welcomed: return "the room";
        case Step::entering: return "joined";
        case Step::inRoom: return "entered";
        case Step::closing: return "the closing handshake";
        case Step::closed:
        case Step::failed: break;
    }
    return "nothing";
}

void Client::start() {
    holdsSlot = true;
    moveTo(Step::connecting);
    if (const auto& sources = worker.common().settings.sourceAddresses; !sources.empty()) {
        tcp::socket& socket = ws.next_layer();
        beast::error_code error;
        socket.open(tcp::v4(), error);
        // The port is chosen at connect, for the relay's address and port as well: a source address's ports
        // then serve every destination.
        const int yes = 1;
        if (!error) ::setsockopt(socket.native_handle(), IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &yes, sizeof yes);
        if (!error)
            socket.bind(tcp::endpoint(sources[static_cast<std::size_t>(number_) % sources.size()], 0), error);
        if (error) return fail("cannot bind to the source address: " + error.message());
    }
    ws.next_layer().async_connect(worker.common().relay,
                                  [this](const beast::error_code& error) { onConnected(error); });
}

void Client::onConnected(const beast::error_code& error) {
    if (step_ != Step::connecting) return;
    if (error) return fail("connect failed: " + error.message());
    beast::error_code ignored;
    // Without this, Nagle's algorithm could hold a small event back until earlier data is
    // acknowledged, and that wait would be measured as relay latency.
    ws.next_layer().set_option(tcp::no_delay(true), ignored);
    moveTo(Step::handshaking);
    ws.async_handshake(worker.common().hostHeader, "/",
                       [this](const beast::error_code& handshakeError) { onHandshake(handshakeError); });
}

void Client::onHandshake(const beast::error_code& error) {
    if (step_ != Step::handshaking) return;
    if (error) return fail("WebSocket handshake failed: " + error.message());
    // From here on the connection is in the shared count, and each path that ends it clears open
    // before counting it down, so it is taken off once and no more.
    open = true;
    worker.common().connectionOpened();
    moveTo(Step::greeting);
    // Starts the read chain: onRead asks for the next message after each one, so one read is
    // pending until the client is closed or has failed.
    readNext();
    send(net::wire::encode(net::wire::ClientMessage{net::wire::Hello{std::string(loadVersion), "load", 1}}));
}

void Client::enterRoom() {
    if (step_ != Step::welcomed) return;
    moveTo(Step::entering);
    if (creator) {
        // Both times-to-live 0: a room of a finished run is gone at once, so the next run starts clean.
        send(net::wire::encode(net::wire::ClientMessage{net::wire::CreateRoom{pair_.room, 2, 0, 0}}));
    } else {
        send(net::wire::encode(net::wire::ClientMessage{net::wire::JoinRoom{pair_.room}}));
    }
}

void Client::readNext() {
    ws.async_read(incoming, [this](const beast::error_code& error, std::size_t) { onRead(error); });
}

void Client::onRead(const beast::error_code& error) {
    // Taken before the decoding, so that the client's own parsing time stays out of the latency.
    const std::int64_t arrivedAt = nowNanoseconds();
    if (step_ == Step::closed || step_ == Step::failed) return;
    if (error) return onReadFailed(error);

    const auto bytes = incoming.cdata();
    const std::string_view text(static_cast<const char*>(bytes.data()), bytes.size());
    const net::wire::Decoded<net::wire::ServerMessage> decoded = net::wire::decodeServerMessage(text);
    // async_read appends to the buffer, so what has been decoded must go, or the next message
    // would be read as the tail of this one.
    incoming.consume(incoming.size());
    if (const auto* failure = std::get_if<net::wire::DecodeFailure>(&decoded)) {
        worker.countError("unreadable message from the relay: " + failure->message);
    } else {
        handle(std::get<net::wire::ServerMessage>(decoded), arrivedAt);
    }
    // handle may have failed the client, which closes the socket, so the step is looked at again
    // before another read.
    if (step_ != Step::closed && step_ != Step::failed) readNext();
}

void Client::onReadFailed(const beast::error_code& error) {
    if (step_ == Step::closing) return;  // the close in progress ends it
    // The relay ended the connection with a close frame. Its code and reason become part of the
    // error's key, so that refusals for different reasons are counted apart.
    if (error == websocket::error::closed) {
        const websocket::close_reason& reason = ws.reason();
        std::string kind = "closed by the relay: " + std::to_string(static_cast<unsigned>(reason.code));
        if (!reason.reason.empty()) kind += " " + std::string(reason.reason.data(), reason.reason.size());
        return fail(kind);
    }
    fail("connection lost: " + error.message());
}

void Client::handle(const net::wire::ServerMessage& message, std::int64_t arrivedAt) {
    using namespace net::wire;
    // Events come first because they make up the bulk of the traffic once sending has begun; what
    // follows depends on the step.
    if (const auto* event = std::get_if<EventArrived>(&message)) return onEvent(*event, arrivedAt);
    if (const auto* error = std::get_if<Error>(&message)) {
        const std::string kind =
            "error from the relay: " + error->request + " " + std::to_string(error->code) + " " + error->message;
        // In setup an error ends this client's part; in the sending the run goes on and counts it.
        if (step_ == Step::greeting || step_ == Step::entering) return fail(kind);
        return worker.countError(kind);
    }
    if (step_ == Step::greeting && std::holds_alternative<Welcome>(message)) {
        moveTo(Step::welcomed);
        // The slot goes back as soon as the relay has welcomed this client, which may start the
        // next client at once, before this one asks for its room.
        releaseSlot();
        worker.clientWelcomed(*this);
        return;
    }
    if (step_ == Step::entering) {
        if (const auto* joined = std::get_if<Joined>(&message)) {
            actor = joined->actor;
            // The joiner learns its partner's number here. The creator enters an empty room and
            // learns it from entered, further down.
            for (const RoomMember& member : joined->members)
                if (member.actor != actor) partnerActor = member.actor;
            moveTo(Step::inRoom);
            worker.clientJoined(*this);
            return;
        }
    }
    // Takes the first entry into the creator's room as its partner's; any later entered falls
    // through and is counted as unexpected.
    if (step_ == Step::inRoom && creator && !pair_.firstSawEntry) {
        if (const auto* entered = std::get_if<Entered>(&message)) {
            partnerActor = entered->actor;
            worker.partnerEntered(*this);
            return;
        }
    }
    if (std::holds_alternative<MemberLeft>(message)) partnerGone = true;  // sending on would only be lost
    worker.countError(std::string("unexpected ") + opName(message) + " while waiting for " + awaited());
}

void Client::onEvent(const net::wire::EventArrived& event, std::int64_t arrivedAt) {
    const auto* texts = std::get_if<std::vector<std::string>>(&event.data);
    std::int64_t sentAt = 0;
    std::uint64_t sequence = 0;
    const auto readNumber = [](const std::string& text, auto& value) {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && end == text.data() + text.size();
    };
    if (event.code != eventCode || !texts || texts->size() != 2 || !readNumber((*texts)[0], sentAt) ||
        !readNumber((*texts)[1], sequence)) {
        return worker.countError("event with other contents than were sent");
    }
    if (event.from != partnerActor) worker.countError("event from another member than the partner");
    if (sequence != expectedSequence) worker.countError("events missing or out of order");
    expectedSequence = sequence + 1;
    const std::int64_t latency = std::max<std::int64_t>(0, arrivedAt - sentAt);
    latenciesUs.push_back(static_cast<std::uint32_t>(std::min<std::int64_t>(latency / 1000, UINT32_MAX)));
    worker.eventArrived(latency);
}

void Client::sendEvent() {
    if (step_ != Step::inRoom || partnerGone || !pair_.ready) return;
    if (writing) {
        ++eventsWaiting;
        worker.sendDelayed();
        return;
    }
    writeEvent();
}

void Client::writeEvent() {
    auto& texts = std::get<std::vector<std::string>>(std::get<net::wire::SendEvent>(eventMessage).data);
    const auto put = [this](std::string& text, auto value) {
        const auto result = std::to_chars(std::begin(numberText), std::end(numberText), value);
        text.assign(numberText, result.ptr);
    };
    put(texts[1], nextSequence++);
    put(texts[0], nowNanoseconds());  // last, as close to the write as it can be
    write(net::wire::encode(eventMessage), true);
}

void Client::send(std::string text) {
    if (writing) {
        queued.push_back(std::move(text));
        return;
    }
    write(std::move(text), false);
}

// The one place that starts a message write. Beast allows a single write at a time, so callers
// must have seen writing false; the text moves into outgoing because the buffer must stay valid
// until onWritten runs.
void Client::write(std::string text, bool isEvent) {
    outgoing = std::move(text);
    writing = true;
    writingEvent = isEvent;
    ws.async_write(asio::buffer(outgoing), [this](const beast::error_code& error, std::size_t) { onWritten(error); });
}

void Client::onWritten(const beast::error_code& error) {
    writing = false;
    if (step_ == Step::closed || step_ == Step::failed) return;
    if (error) {
        if (step_ == Step::closing) return forceClose();
        return fail("send failed: " + error.message());
    }
    if (writingEvent) {
        ++sentCount;
        worker.eventWritten();
    }
    if (!queued.empty()) {
        std::string next = std::move(queued.front());
        queued.pop_front();
        return write(std::move(next), false);
    }
    if (eventsWaiting > 0 && step_ == Step::inRoom) {
        --eventsWaiting;
        return writeEvent();
    }
    if (closeWanted) startClose();
}

// A client past its WebSocket handshake says goodbye properly and goes to closing; one still
// connecting has no WebSocket to close and loses its socket at once. Waiting messages and events
// are dropped, so the close follows the write in flight directly.
void Client::close() {
    switch (step_) {
        case Step::closed:
        case Step::failed:
        case Step::closing: return;
        case Step::idle: return abandon();
        case Step::connecting:
        case Step::handshaking: return forceClose();
        default: break;
    }
    moveTo(Step::closing);
    eventsWaiting = 0;
    queued.clear();
    if (writing) {
        closeWanted = true;  // after the write in flight
        return;
    }
    startClose();
}

void Client::startClose() {
    ws.async_close(websocket::close_code::normal, [this](const beast::error_code&) {
        // forceClose may have ended the client when the close timer ran out; the late completion
        // must not count it down in the worker a second time.
        if (step_ != Step::closing) return;
        markClosed();
    });
}

// Cutting off a client in closing goes through markClosed, because the worker counts it among
// those it waits for. In any other step nobody waits for it, so the bookkeeping is done here and
// the worker hears of the slot alone.
void Client::forceClose() {
    beast::error_code ignored;
    ws.next_layer().close(ignored);
    if (step_ == Step::closing) return markClosed();
    releaseSlot();
    if (open) {
        open = false;
        worker.common().connectionClosed();
    }
    moveTo(Step::closed);
}

void Client::markClosed() {
    moveTo(Step::closed);
    if (open) {
        open = false;
        worker.common().connectionClosed();
    }
    worker.clientClosed();
}

void Client::abandon() {
    if (step_ == Step::idle) moveTo(Step::closed);
}

void Client::fail(const std::string& kind) {
    if (step_ == Step::closed || step_ == Step::failed || step_ == Step::closing) return;
    worker.countError(kind);
    // The step changes before the socket is closed and the worker is told: the aborted operations
    // then find a final step and stay silent, and calls that come back here return at once, so one
    // failure is counted once.
    moveTo(Step::failed);
    beast::error_code ignored;
    ws.next_layer().close(ignored);
    if (open) {
        open = false;
        worker.common().connectionClosed();
    }
    releaseSlot();
    worker.clientFailed(*this);
}

void Client::releaseSlot() {
    if (!holdsSlot) return;
    holdsSlot = false;
    worker.slotFreed();
}

// [Worker]

Worker::Worker(Shared& common, int index)
    : shared(common), keepRunning(asio::make_work_guard(io)), setupTimer(io), eventTimer(io), closeTimer(io) {
    const LoadSettings& settings = shared.settings;
    // Deals the pairs out in turn: with 10 rooms and 4 threads, thread 1 gets pairs 1, 5 and 9.
    // Both clients of a pair share a thread, which is what lets them call each other through the
    // worker without locks.
    for (int pair = index; pair < settings.rooms; pair += settings.threads) {
        auto made = std::make_unique<Pair>();
        made->room = roomName(shared.runName, pair);
        made->first = std::make_unique<Client>(*this, *made, 2 * pair, true);
        made->second = std::make_unique<Client>(*this, *made, 2 * pair + 1, false);
        clients.push_back(made->first.get());
        clients.push_back(made->second.get());
        pairs.push_back(std::move(made));
    }
    // Each thread gets an equal share of the limit, but at least 1, since with 0 it would never
    // connect anyone. With a limit of 3 and 8 threads, up to 8 handshakes can therefore run at
    // once.
    handshakeLimit = std::max(1, settings.maxHandshakes / settings.threads);
}

void Worker::run() {
    try {
        io.run();
    } catch (const std::exception& error) {
        countError(std::string("load thread stopped: ") + error.what());
        // runLoad waits for every worker without a time limit, so a thread that stops during setup
        // must still report; sendingDone likewise spares the drain from waiting for a schedule
        // that no longer runs.
        if (!setupReported) shared.workerSetUp();
        sendingDone = true;
    }
}

void Worker::beginSetup(Clock::time_point start) {
    setupStart = start;
    const auto ramp = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(shared.settings.rampSeconds));
    setupDeadline = start + ramp + setupGrace;
    finishSetupIfDone();  // a thread with no pairs is done at once
    tick();
}

// Runs every setupTick until setup is reported: starts the clients that are due, now and then
// looks for steps that take too long, and gives up whatever is unresolved at the deadline.
void Worker::tick() {
    if (setupReported) return;
    const Clock::time_point now = Clock::now();
    if (now >= setupDeadline) {
        for (auto& pair : pairs) {
            if (pair->resolved) continue;
            for (Client* client : {pair->first.get(), pair->second.get()}) {
                if (client->step() == Client::Step::idle) {
                    countError("not connected before the setup ran out of time");
                    client->abandon();
                } else {
                    client->fail(std::string("setup ran out of time waiting for ") + client->awaited());
                }
            }
            // Abandoning an idle client tells the worker nothing, so a pair in which neither had
            // started is resolved here. Once the loop is through, every pair is resolved and setup
            // has been reported, so no timer is set again.
            if (!pair->resolved) resolve(*pair, false);
        }
        return;
    }
    startDue();
    if (++ticks % ticksPerSweep == 0) sweepTimeouts(now);
    // The sweep can fail the last open pair and so end the setup; setting the timer after that
    // would start a tick with nothing to do.
    if (setupReported) return;
    setupTimer.expires_at(now + setupTick);
    setupTimer.async_wait([this](const beast::error_code& error) {
        if (!error) tick();
    });
}

void Worker::startDue() {
    const Clock::time_point now = Clock::now();
    if (setupReported || now >= setupDeadline) return;  // a slot freed by a late failure starts nothing
    const double ramp = shared.settings.rampSeconds;
    while (nextToStart < clients.size() && handshakesInFlight < handshakeLimit) {
        // The division of the number is a whole one, so clients 50 and 51 both belong to pair 25.
        // With a ramp of 10 s and 100 rooms, both are due 2.5 s after the start.
        Client& client = *clients[nextToStart];
        // Both of a pair are due together, so the first does not wait long in its room for the second.
        const double offset = ramp * (client.number() / 2) / shared.settings.rooms;
        const auto due =
            setupStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(offset));
        if (due > now) break;
        ++nextToStart;
        // A client abandoned because its partner failed is passed over without taking a slot.
        if (client.step() != Client::Step::idle) continue;
        ++handshakesInFlight;
        client.start();
    }
}

void Worker::sweepTimeouts(Clock::time_point now) {
    const auto limit = shared.settings.stepTimeout;
    for (Client* client : clients) {
        switch (client->step()) {
            case Client::Step::connecting:
            case Client::Step::handshaking:
            case Client::Step::greeting:
            case Client::Step::entering: break;
            case Client::Step::inRoom:
                // A creator in its room still waits for its partner's entry, so its time keeps
                // running until it sees it; a joiner in the room waits for nothing more.
                if (client->isCreator() && !client->pair().firstSawEntry) break;
                continue;
            default: continue;
        }
        if (now - client->stepSince() >= limit)
            client->fail(std::string("timed out waiting for ") + client->awaited());
    }
}

void Worker::slotFreed() {
    --handshakesInFlight;
    startDue();
}

// The joiner may be welcomed before or after its room is made. This covers the second case and
// clientJoined the first, so the join goes out once, when both have happened.
void Worker::clientWelcomed(Client& client) {
    if (client.isCreator() || client.pair().roomMade) client.enterRoom();
}

void Worker::clientJoined(Client& client) {
    Pair& pair = client.pair();
    if (client.isCreator()) {
        pair.roomMade = true;
        pair.second->enterRoom();  // if it is welcomed already; else it enters when it is
        return;
    }
    pair.secondIn = true;
    if (pair.firstSawEntry) resolve(pair, true);
}

void Worker::partnerEntered(Client& client) {
    Pair& pair = client.pair();
    pair.firstSawEntry = true;
    if (pair.secondIn) resolve(pair, true);
}

void Worker::clientFailed(Client& client) {
    Pair& pair = client.pair();
    if (pair.resolved) return;
    // The other of the pair stays as it is, an idle connection, unless it has not started yet.
    pair.first->abandon();
    pair.second->abandon();
    resolve(pair, false);
}

void Worker::clientClosed() {
    if (--closing == 0) closeTimer.cancel();
}

void Worker::resolve(Pair& pair, bool ready) {
    if (pair.resolved) return;
    pair.resolved = true;
    pair.ready = ready;
    // Counted before finishSetupIfDone, which may wake runLoad to read it.
    if (ready) ++roomsReady;
    ++pairsResolved;
    finishSetupIfDone();
}

void Worker::finishSetupIfDone() {
    // With no pairs, 0 is not less than 0, so a thread without work reports at once.
    if (setupReported || pairsResolved < pairs.size()) return;
    setupReported = true;
    setupTimer.cancel();
    shared.workerSetUp();
}

void Worker::beginEvents(Clock::time_point start) {
    eventStart = start;
    eventsEachClient = eventsPerClient(shared.settings);
    periodNanoseconds = 1e9 / shared.settings.rate;
    for (auto& pair : pairs) {
        // A room still being set up is a sender already: it sends once both members are in.
        if (!pair->ready && !shared.settings.sendDuringSetup) continue;
        senders.push_back(pair->first.get());
        senders.push_back(pair->second.get());
    }
    // The senders are in the order of their numbers, so their phases rise: a walk through the list, round
    // after round, meets the sends in the order of time.
    for (Client* sender : senders)
        phases.push_back(std::llround(periodNanoseconds * sender->number() / shared.clients));
    sendDue();
}

void Worker::sendDue() {
    const Clock::time_point now = Clock::now();
    while (round < eventsEachClient && !senders.empty()) {
        // Reckoned from the common start and not from the previous send, so late timers do not add
        // up: with a period of 200 ms and a phase of 50 ms, round 3 is due at 650 ms. After a
        // stall the loop sends everything overdue until it has caught up.
        const std::int64_t offset = std::llround(periodNanoseconds * static_cast<double>(round)) + phases[cursor];
        const Clock::time_point due = eventStart + std::chrono::nanoseconds(offset);
        if (due > now) {
            eventTimer.expires_at(due);
            eventTimer.async_wait([this](const beast::error_code& error) {
                if (!error) sendDue();
            });
            return;
        }
        senders[cursor]->sendEvent();
        if (++cursor == senders.size()) {
            cursor = 0;
            ++round;
        }
    }
    sendingDone = true;
}

void Worker::countKeptRooms() {
    for (auto& pair : pairs) {
        if (!pair->ready || pair->first->step() != Client::Step::inRoom || pair->second->step() != Client::Step::inRoom)
            continue;
        ++roomsKept;
        for (const Client* client : {pair->first.get(), pair->second.get()}) {
            keptSent += client->eventsSent();
            keptReceived += client->eventsReceived();
            for (const std::uint32_t micros : client->latenciesMicroseconds())
                keptLatencies.record(std::uint64_t{micros} * 1000);
        }
    }
}

void Worker::closeAll() {
    countKeptRooms();
    eventTimer.cancel();
    setupTimer.cancel();
    sendingDone = true;
    keepRunning.reset();
    // Every close completes later, on this thread, so counting them after starting them all is safe.
    for (Client* client : clients) client->close();
    closing = static_cast<int>(
        std::count_if(clients.begin(), clients.end(), [](Client* c) { return c->step() == Client::Step::closing; }));
    if (closing == 0) return;
    closeTimer.expires_after(shared.settings.closeTimeout);
    closeTimer.async_wait([this](const beast::error_code& error) {
        if (error) return;
        for (Client* client : clients) {
            if (client->step() != Client::Step::closing) continue;
            countError("closing handshake not answered in time");
            client->forceClose();
        }
    });
}

// Starts the sending on every thread at once.
void startSending(const LoadSettings& settings, std::vector<std::unique_ptr<Worker>>& workers,
                  Clock::time_point eventStart, std::ostream& progress) {
    progress << "pellandry-relay-load: sending " << settings.rate << " events per second per client for "
             << settings.seconds << " s" << (settings.sendDuringSetup ? ", from the first connect on" : "") << "\n"
             << std::flush;
    for (auto& worker : workers)
        asio::post(worker->context(), [&worker, eventStart] { worker->beginEvents(eventStart); });
}

// Waits for the sending's time, then up to drainTimeout for the last events to arrive.
void awaitSending(const LoadSettings& settings, std::vector<std::unique_ptr<Worker>>& workers,
                  Clock::time_point eventStart) {
    const auto sending = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(settings.seconds));
    std::this_thread::sleep_until(eventStart + sending);
    const Clock::time_point drainEnd = Clock::now() + settings.drainTimeout;
    while (Clock::now() < drainEnd) {
        std::uint64_t sent = 0;
        std::uint64_t received = 0;
        bool done = true;
        for (auto& worker : workers) {
            sent += worker->sent.load();
            received += worker->received.load();
            done = done && worker->sendingDone.load();
        }
        if (done && received >= sent) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

LoadResult runLoad(const LoadSettings& settings, const tcp::endpoint& relay, const net::wire::ServerAddress& address,
                   const std::function<void()>& afterSetUp, std::ostream& progress) {
    Shared shared(settings, relay, address.hostHeader(), runName());
    std::vector<std::unique_ptr<Worker>> workers;
    for (int i = 0; i < settings.threads; ++i) workers.push_back(std::make_unique<Worker>(shared, i));
    std::vector<std::thread> threads;
    for (auto& worker : workers) threads.emplace_back([&worker] { worker->run(); });

    progress << "pellandry-relay-load: connecting " << shared.clients << " clients (" << settings.rooms
             << " rooms) to " << address.hostHeader() << "\n" << std::flush;
    const Clock::time_point setupStart = Clock::now();
    for (auto& worker : workers)
        asio::post(worker->context(), [&worker, setupStart] { worker->beginSetup(setupStart); });
    if (settings.sendDuringSetup) startSending(settings, workers, setupStart, progress);
    {
        std::unique_lock lock(shared.mutex);
        shared.changed.wait(lock, [&] { return shared.workersSetUp == settings.threads; });
    }
    LoadResult result;
    result.clients = shared.clients;
    result.setupSeconds = std::chrono::duration<double>(Clock::now() - setupStart).count();
    // Each thread counted its rooms before it said it was set up, under the mutex just taken.
    for (auto& worker : workers) result.roomsReady += worker->roomsReady;
    progress << "pellandry-relay-load: " << result.roomsReady << " rooms ready, " << shared.open.load()
             << " connections open after " << std::fixed << std::setprecision(2) << result.setupSeconds << " s\n"
             << std::defaultfloat << std::flush;
    afterSetUp();

    if (settings.sendDuringSetup) {
        awaitSending(settings, workers, setupStart);
    } else if (result.roomsReady > 0) {
        const Clock::time_point eventStart = Clock::now() + std::chrono::milliseconds(20);
        startSending(settings, workers, eventStart, progress);
        awaitSending(settings, workers, eventStart);
    }
    result.connectionsAtEnd = shared.open.load();

    progress << "pellandry-relay-load: closing\n" << std::flush;
    for (auto& worker : workers) asio::post(worker->context(), [&worker] { worker->closeAll(); });
    for (std::thread& thread : threads) thread.join();

    result.connectionsPeak = shared.peak.load();
    for (auto& worker : workers) {
        result.eventsSent += worker->sent.load();
        result.eventsReceived += worker->received.load();
        result.sendsDelayed += worker->delayed;
        result.latency.merge(worker->latencies);
        result.roomsKept += worker->roomsKept;
        result.keptEventsSent += worker->keptSent;
        result.keptEventsReceived += worker->keptReceived;
        result.keptLatency.merge(worker->keptLatencies);
        for (const auto& [kind, count] : worker->errors) result.errors[kind] += count;
    }
    // Nothing is lost on a working relay: the sending waited for the last of them before it closed.
    if (result.eventsReceived < result.eventsSent)
        result.errors["events sent but never received"] += result.eventsSent - result.eventsReceived;
    return result;
}

}  // namespace relayload
