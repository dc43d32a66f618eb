/*
 * Plays healthy rooms of two websocket clients against a relay, throws misbehaving connections at
 * the same relay, and measures whether the rooms suffered. runFault drives the phases in order
 * (join, warm up, junk, last events, close) by running one io_context in short slices, while the
 * clients' handlers start one another and write their findings straight into the shared
 * FaultResult. A second thread polls the relay's metrics; its readings, taken under a mutex, give
 * the memory peak and the socket count that shows when the junk is gone. The verdict and the
 * report are then worked out from the finished result and the settings.
 */
#include "bench/relay-fault/FaultRun.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <iomanip>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <variant>

#include "bench/relay-load/RelayMetrics.h"
#include "net/wire/Codec.h"

namespace relayfault {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace wire = net::wire;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const char* junkKindName(JunkKind kind) {
    switch (kind) {
        case JunkKind::randomBytes: return "random bytes";
        case JunkKind::halfHandshake: return "half handshakes";
        case JunkKind::oversize: return "oversize messages";
        case JunkKind::flood: return "floods";
        case JunkKind::nonReader: return "readers that never read";
    }
    // The switch has no default, so a compiler can warn when a new kind is left without a name;
    // this line serves a value that matches no case.
    return "";
}

namespace {

// 65536 bytes, sent as a single message. The run passes only if the relay ends the connection over
// it, so this has to stay above what the relay accepts.
constexpr std::size_t oversizeBytes = 64 * 1024;
constexpr int nonReaderRequests = 100;
// One limit for all the rooms together to be joined, not one for each step of each client.
constexpr std::chrono::milliseconds stepTimeout = 10s;
// Encoded once and kept for the whole program, because asynchronous writes refer to the text
// without copying it and many junk clients send it at the same time.
const std::string uselessRequest = wire::encode(wire::ClientMessage{wire::LeaveRoom{false}});

double mib(double bytes) { return bytes / (1024.0 * 1024.0); }

std::chrono::milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// What the run shares between its clients; everything on the io_context's thread.
struct Run {
    Run(asio::io_context& io, const FaultSettings& settings, tcp::endpoint relay, wire::ServerAddress address,
        FaultResult& result)
        : io(io), settings(settings), relay(relay), address(std::move(address)), result(result) {}

    // Keeps the first 20 messages and drops the rest, so a broken relay cannot flood the report.
    // The verdict asks only whether there are any, so the cap does not change it.
    void error(std::string what) {
        if (result.errors.size() < 20) result.errors.push_back(std::move(what));
    }

    asio::io_context& io;
    const FaultSettings& settings;
    const tcp::endpoint relay;
    const wire::ServerAddress address;
    FaultResult& result;
    bool sending = false;  // healthy clients send while this holds
    // Set before the healthy clients close, so that the read errors that follow are not counted as
    // dropped connections.
    bool finishing = false;
    // The common start for the end times of all junk clients, so those times include connecting
    // and the handshake.
    Clock::time_point junkStart{};
};

// [Healthy] One member of a healthy room.
class HealthyClient : public std::enable_shared_from_this<HealthyClient> {
public:
    HealthyClient(Run& run, std::string room, bool host)
        : run(run), room(std::move(room)), host(host), ws(run.io), timer(run.io) {}

    // The host's room exists (for the host), or the guest's hello is answered (for the guest): the guest
    // joins once both are so.
    std::function<void()> onReady;
    int actor = 0;
    bool joined = false;
    // Set once connecting, the handshake or a read has failed; it stops further sends, and the
    // wait for the rooms counts such a client as settled.
    bool ended = false;
    // Also the number that the next event carries: the first event carries 0, which is what the
    // receiver expects first.
    std::uint64_t sent = 0;
    std::uint64_t received[3] = {0, 0, 0};  // by sender actor (1 host, 2 guest): the next number expected

    void start() {
        ws.next_layer().async_connect(run.relay, [self = shared_from_this()](beast::error_code error) {
            if (error) return self->fail("connect", error);
            self->ws.async_handshake(self->run.address.hostHeader(), "/", [self](beast::error_code error) {
                if (error) return self->fail("handshake", error);
                // Reading starts before the hello goes out and goes on until an error, so one read
                // is pending all the while; Beast allows one read and one write at the same time.
                self->read();
                self->write(wire::encode(wire::ClientMessage{wire::Hello{"fault", self->host ? "host" : "guest", 2}}));
            });
        });
    }

    void join() { write(wire::encode(wire::ClientMessage{wire::JoinRoom{room}})); }

    // The rate is in events per second for each client and must be above zero: a rate of 4 gives a
    // period of 250 ms.
    void startSending() {
        const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / run.settings.rate));
        // Each client at its own phase of the period.
        std::uniform_int_distribution<Clock::rep> phase(0, period.count());
        // The seed is the hash of the room name plus 1 for the host and 0 for the guest, so the
        // two members of a room get different seeds, and a repeated run with the same standard
        // library spreads the clients the same way.
        std::mt19937_64 random(std::hash<std::string>{}(room) + host);
        next = Clock::now() + Clock::duration(phase(random));
        this->period = period;
        tick();
    }

    // Cancelling the timer ends the tick chain through its error path. The close makes the pending
    // read fail, and that handler then sets ended.
    void close() {
        if (ended) return;
        timer.cancel();
        ws.async_close(websocket::close_code::normal, [self = shared_from_this()](beast::error_code) {});
    }

private:
    void tick() {
        timer.expires_at(next);
        timer.async_wait([self = shared_from_this()](beast::error_code error) {
            if (error || self->ended || !self->run.sending) return;
            // The host sends to itself as well, which gives it the complete stream of the room
            // that the gap check in handle relies on.
            const auto to = self->host ? net::Receivers::all : net::Receivers::others;
            self->write(wire::encode(wire::ClientMessage{
                wire::SendEvent{2, to, static_cast<std::int32_t>(self->sent)}}));
            // Counted when queued, not when written, so an event that never leaves the queue is
            // still expected and shows up as missing at the end.
            ++self->sent;
            ++self->run.result.eventsSent;
            // Advances from the planned time rather than from now, so late handlers do not slow
            // the rate: with a 250 ms period, a tick that runs 30 ms late is still followed by one
            // at the planned 250 ms mark.
            self->next += self->period;
            self->tick();
        });
    }

    void read() {
        ws.async_read(buffer, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) {
                self->ended = true;
                if (!self->run.finishing) {
                    ++self->run.result.healthyDropped;
                    self->run.error("a healthy client's connection ended: " + error.message());
                }
                return;
            }
            self->handle(beast::buffers_to_string(self->buffer.data()));
            // Beast appends to the buffer, so without this the next message would be decoded
            // together with the old one.
            self->buffer.consume(self->buffer.size());
            self->read();
        });
    }

    // Carries the joining sequence forward: the welcome makes the host create the room and the
    // guest report itself ready, and the host reports ready when its own Joined arrives. After
    // that it checks the events; other kinds of message are ignored.
    void handle(const std::string& text) {
        auto decoded = wire::decodeServerMessage(text);
        auto* message = std::get_if<wire::ServerMessage>(&decoded);
        if (!message) return run.error("a healthy client could not read " + text.substr(0, 80));
        if (std::holds_alternative<wire::Welcome>(*message)) {
            if (host) write(wire::encode(wire::ClientMessage{wire::CreateRoom{room, 2, 0, 0}}));
            else if (onReady) onReady();
        } else if (auto* answer = std::get_if<wire::Joined>(&*message)) {
            actor = answer->actor;
            joined = true;
            if (host && onReady) onReady();
        } else if (auto* event = std::get_if<wire::EventArrived>(&*message)) {
            const int from = event->from;
            const auto* number = std::get_if<std::int32_t>(&event->data);
            // The sender is checked before it is used as an index into received, and the data must
            // be the plain number that tick sends.
            if (from < 1 || from > 2 || !number || !event->seq) return run.error("a healthy client got a strange event");
            const auto got = static_cast<std::uint64_t>(*number);
            // If 5 is expected and 7 arrives, two events count as lost and 8 is expected next. A 6
            // arriving later counts as reordered and is not taken off the losses; a duplicate
            // counts as reordered too.
            if (got != received[from]) {
                if (got < received[from]) ++run.result.reordered;
                else run.result.lost += got - received[from];
            }
            received[from] = std::max(received[from], got + 1);
            // Seqs must rise strictly for both members. Gaps are normal for the guest, which is
            // not sent its own events; for the host, a 13 after a 10 adds two to the losses. The
            // same loss may be counted by number and by seq, which is harmless because a pass
            // needs zero.
            if (*event->seq <= lastSeq) ++run.result.reordered;
            // The host gets every event of its room, so its seqs have no gap.
            if (host && *event->seq != lastSeq + 1 && *event->seq > lastSeq) run.result.lost += *event->seq - lastSeq - 1;
            lastSeq = std::max(lastSeq, *event->seq);
            // Duplicates are counted here too, but they also raise reordered, so they cannot make
            // up for a lost event in the verdict.
            ++run.result.eventsReceived;
        } else if (auto* refusal = std::get_if<wire::Error>(&*message)) {
            run.error("a healthy client was refused: " + refusal->request + " " + std::to_string(refusal->code) + " " +
                      refusal->message);
        }
    }

    // A websocket stream allows one write at a time, so texts wait their turn here.
    void write(std::string text) {
        queue.push_back(std::move(text));
        if (!writing) writeNext();
    }

    void writeNext() {
        if (queue.empty() || ended) return;
        writing = true;
        ws.async_write(asio::buffer(queue.front()), [self = shared_from_this()](beast::error_code error, std::size_t) {
            self->writing = false;
            // The write refers to the front string, so it may leave the queue only after the write
            // has completed; a deque keeps that string in place while others are pushed behind it.
            self->queue.pop_front();
            if (error) return;
            self->writeNext();
        });
    }

    // Not counted as a dropped connection, since there was none yet, but the recorded error is
    // enough to fail the run.
    void fail(const char* step, beast::error_code error) {
        ended = true;
        run.error(std::string("a healthy client's ") + step + " failed: " + error.message());
    }

    Run& run;
    const std::string room;
    const bool host;
    websocket::stream<tcp::socket> ws;
    beast::flat_buffer buffer;
    std::deque<std::string> queue;
    bool writing = false;
    asio::steady_timer timer;
    Clock::time_point next{};
    Clock::duration period{};
    // The highest seq seen so far, from either sender. Starting at 0 means the host expects its
    // room's first event to have seq 1.
    std::int64_t lastSeq = 0;
};

// [Junk] One junk client of one kind; it notes when the relay ended its connection.
class JunkClient : public std::enable_shared_from_this<JunkClient> {
public:
    JunkClient(Run& run, JunkKind kind, std::uint64_t seed) : run(run), kind(kind), ws(run.io), random(seed) {}

    void start() {
        // Counted before connecting, so a client that cannot connect leaves ended below started
        // and the run does not pass.
        ++figures().started;
        tcp::socket& socket = ws.next_layer();
        boost::system::error_code ignored;
        // Opened by hand because the receive buffer has to be set before the connection is made to
        // shape the window from the start. It also means that the relay's endpoint must be an IPv4
        // one.
        socket.open(tcp::v4(), ignored);
        // A small window, so that what the relay writes to a reader that never reads fills up soon.
        if (kind == JunkKind::nonReader) socket.set_option(asio::socket_base::receive_buffer_size(4096), ignored);
        socket.async_connect(run.relay, [self = shared_from_this()](beast::error_code error) {
            if (error) return self->run.error(std::string("a junk client could not connect: ") + error.message());
            self->connected();
        });
    }

private:
    // The kind's numeric value is the index, so the enumerators must run from 0 without gaps, in
    // the order in which runFault lists the limits.
    JunkFigures& figures() { return run.result.junk[static_cast<std::size_t>(kind)]; }

    void connected() {
        switch (kind) {
            case JunkKind::randomBytes: {
                bytes.resize(2048);
                for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
                bytes[0] = '\x16';  // never a request line
                writeRawThenWaitForTheEnd();
                return;
            }
            case JunkKind::halfHandshake:
                // The blank line that ends the headers is left out, so the request stays
                // incomplete and the relay has to give up waiting by its own deadline.
                bytes = "GET / HTTP/1.1\r\nHost: " + run.address.hostHeader() +
                        "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n";
                writeRawThenWaitForTheEnd();
                return;
            case JunkKind::oversize:
            case JunkKind::flood:
            case JunkKind::nonReader: break;
        }
        ws.async_handshake(run.address.hostHeader(), "/", [self = shared_from_this()](beast::error_code error) {
            // A relay that turns the handshake down has ended the connection too, so this counts
            // as an end and not as an error.
            if (error) return self->ended();
            self->bytes = wire::encode(wire::ClientMessage{wire::Hello{"fault", "junk", 2}});
            self->ws.async_write(asio::buffer(self->bytes), [self](beast::error_code error, std::size_t) {
                if (error) return self->ended();
                self->speak();
            });
        });
    }

    void speak() {
        switch (kind) {
            case JunkKind::oversize:
                // The read is started before the write because it is the read that notices the
                // relay closing; the outcome of the write itself is ignored.
                readToTheEnd();
                bytes.assign(oversizeBytes, 'x');
                ws.async_write(asio::buffer(bytes), [self = shared_from_this()](beast::error_code, std::size_t) {});
                return;
            case JunkKind::flood:
                readToTheEnd();
                flood();
                return;
            case JunkKind::nonReader:
                quietRequests(nonReaderRequests);
                return;
            case JunkKind::randomBytes:
            case JunkKind::halfHandshake: return;
        }
    }

    // Starts the next write as soon as the last one completes, with no pause and no limit. It
    // stops on a write error or once the read side has seen the end.
    void flood() {
        ws.async_write(asio::buffer(uselessRequest), [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (!error && !self->over) self->flood();
        });
    }

    // Requests whose answers pile up unread; then silence: the relay's idle deadline is what ends it.
    void quietRequests(int left) {
        // From here the client has no operation pending that would keep it alive; the junk list in
        // runFault holds it, and with it the open socket that the relay must close.
        if (left == 0) return;
        ws.async_write(asio::buffer(uselessRequest), [self = shared_from_this(), left](beast::error_code error, std::size_t) {
            if (!error) self->quietRequests(left - 1);
        });
    }

    void writeRawThenWaitForTheEnd() {
        asio::async_write(ws.next_layer(), asio::buffer(bytes), [self = shared_from_this()](beast::error_code, std::size_t) {
            // A write error needs no handling of its own, because the read that follows fails as
            // well and records the end.
            self->drainRaw();
        });
    }

    void drainRaw() {
        ws.next_layer().async_read_some(asio::buffer(scratch), [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) return self->ended();
            self->drainRaw();
        });
    }

    void readToTheEnd() {
        ws.async_read(buffer, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) return self->ended();
            self->buffer.consume(self->buffer.size());
            self->readToTheEnd();
        });
    }

    // Both the raw and the websocket paths finish here, and the flag makes sure that a client is
    // counted once.
    void ended() {
        if (over) return;
        over = true;
        JunkFigures& f = figures();
        ++f.ended;
        f.slowestEnd = std::max(f.slowestEnd, since(run.junkStart));
        boost::system::error_code ignored;
        ws.next_layer().close(ignored);
    }

    Run& run;
    const JunkKind kind;
    websocket::stream<tcp::socket> ws;
    beast::flat_buffer buffer;
    // Owns whatever is being written, since the asynchronous writes do not copy it; it is refilled
    // only after the previous write has completed.
    std::string bytes;
    std::array<char, 4096> scratch{};
    std::mt19937_64 random;
    bool over = false;
};

// [Metrics] Read on a thread of its own.
class MetricsWatch {
public:
    MetricsWatch(tcp::endpoint relay, wire::ServerAddress address)
        : thread([this, relay, address = std::move(address)] {
              while (!stopping) {
                  // Fetched without holding the lock, so the thread that runs the clients does not
                  // wait for the network when it asks for a reading. A failed fetch leaves the
                  // last reading in place.
                  auto fetched = relayload::fetchRelayMetrics(relay, address, 5s);
                  if (auto* metrics = std::get_if<relayload::RelayMetrics>(&fetched)) {
                      const std::lock_guard lock(mutex);
                      latest = *metrics;
                      if (metrics->residentBytes) peak = std::max(peak, *metrics->residentBytes);
                      ++readings;
                  }
                  std::this_thread::sleep_for(250ms);
              }
          }) {}
    ~MetricsWatch() {
        // The thread looks at the flag once per round, so the join can take as long as the fetch
        // in progress plus the 250 ms sleep.
        stopping = true;
        thread.join();
    }

    relayload::RelayMetrics current() {
        const std::lock_guard lock(mutex);
        return latest;
    }
    double peakBytes() {
        const std::lock_guard lock(mutex);
        return peak;
    }
    int count() {
        const std::lock_guard lock(mutex);
        return readings;
    }
    void resetPeak() {
        const std::lock_guard lock(mutex);
        // Starts again from the latest reading instead of zero, so the peak is meaningful even
        // before the next reading arrives.
        peak = latest.residentBytes.value_or(0);
    }

private:
    std::mutex mutex;
    relayload::RelayMetrics latest;  // guarded by mutex, like the two below
    double peak = 0;
    int readings = 0;
    std::atomic<bool> stopping{false};
    // Declared last because the thread starts at once and uses the members above, which must be
    // constructed by then.
    std::thread thread;
};

// Runs the io_context until `done` holds or the time is up.
bool runUntil(asio::io_context& io, Clock::time_point deadline, const std::function<bool()>& done) {
    // The condition is tested before the deadline and between slices, so it wins when both hold,
    // and the wait can overrun the deadline by about one 20 ms slice.
    while (!done()) {
        if (Clock::now() >= deadline) return false;
        // An io_context that has run out of work stays stopped, and without the restart the next
        // run_for would return at once.
        io.restart();
        io.run_for(20ms);
    }
    return true;
}

void runFor(asio::io_context& io, std::chrono::milliseconds duration) {
    const auto until = Clock::now() + duration;
    runUntil(io, until, [] { return false; });
}

}  // namespace

FaultResult runFault(const FaultSettings& settings, const tcp::endpoint& relay, const wire::ServerAddress& address,
                     std::ostream& progress) {
    FaultResult result;
    asio::io_context io{1};
    Run run(io, settings, relay, address, result);
    MetricsWatch metrics(relay, address);

    // [Healthy rooms]
    std::vector<std::shared_ptr<HealthyClient>> healthy;
    for (int room = 0; room < settings.rooms; ++room) {
        const std::string name = "FAULT" + std::to_string(room);
        auto hostClient = std::make_shared<HealthyClient>(run, name, true);
        auto guestClient = std::make_shared<HealthyClient>(run, name, false);
        // first: the host is in its room; second: the guest was welcomed.
        auto ready = std::make_shared<std::pair<bool, bool>>(false, false);
        // The welcome and the room's creation can come in either order, so whichever comes second
        // sends the join. The guest is held weakly because a strong pointer in its own callback
        // would keep it alive for good.
        hostClient->onReady = [ready, guest = std::weak_ptr(guestClient)] {
            ready->first = true;
            if (auto g = guest.lock(); g && ready->second) g->join();
        };
        guestClient->onReady = [ready, guest = std::weak_ptr(guestClient)] {
            ready->second = true;
            if (auto g = guest.lock(); g && ready->first) g->join();
        };
        // Hosts sit at even indexes with their guests right behind them; the loops that walk the
        // list in pairs depend on it.
        healthy.push_back(hostClient);
        healthy.push_back(guestClient);
        hostClient->start();
        guestClient->start();
    }
    const auto allJoined = [&] {
        return std::all_of(healthy.begin(), healthy.end(), [](const auto& c) { return c->joined || c->ended; });
    };
    // The outcome is not checked: with a room missing the run goes on, and the verdict fails on
    // the count of ready rooms.
    runUntil(io, Clock::now() + stepTimeout, allJoined);
    for (std::size_t i = 0; i < healthy.size(); i += 2)
        if (healthy[i]->joined && healthy[i + 1]->joined) ++result.roomsReady;
    progress << "healthy rooms ready: " << result.roomsReady << " of " << settings.rooms << "\n";

    // Set before the io_context runs again, since a client that finds it false at a tick stops
    // sending for good.
    run.sending = true;
    for (const auto& client : healthy) client->startSending();
    runFor(io, std::chrono::milliseconds(static_cast<long>(settings.warmSeconds * 1000)));
    const int healthySockets = static_cast<int>(healthy.size());
    // Without a first reading the memory figure below would be zero rather than that of the
    // healthy rooms.
    runUntil(io, Clock::now() + 5s, [&] { return metrics.count() > 0; });
    result.residentBeforeMiB = mib(metrics.current().residentBytes.value_or(0));
    metrics.resetPeak();

    // [Junk] all at once
    progress << "junk clients: " << settings.junk << "\n";
    run.junkStart = Clock::now();
    std::vector<std::shared_ptr<JunkClient>> junk;
    // A fixed seed, so the random bytes are the same in repeated runs.
    std::mt19937_64 seeds(12);
    for (int i = 0; i < settings.junk; ++i) {
        // Deals the kinds out in turn: with five kinds, 12 clients make three of each of the first
        // two and two of each of the others.
        junk.push_back(std::make_shared<JunkClient>(run, static_cast<JunkKind>(i % junkKinds), seeds()));
        junk.back()->start();
    }
    // The open sockets the relay counts, this metrics request's own included, down to the healthy ones.
    const auto onlyHealthyLeft = [&] {
        const auto open = metrics.current().connectionsOpen;
        // With 20 healthy sockets and one dropped, the count must come down to 20: the 19 left and
        // the metrics request. A reading without a socket count does not qualify.
        return open && static_cast<int>(*open) <= healthySockets - result.healthyDropped + 1;
    };
    // The longest deadline that any junk may use up: with 5 s for the handshake, 30 s idle and 2 s
    // of slack it is 32 s. The play time should cover it, because junk still there when play ends
    // leaves junkGone empty, which fails the run.
    result.junkLimit = std::max(settings.handshakeTimeout, settings.idleTimeout) + settings.slack;
    const auto playUntil = run.junkStart + std::chrono::milliseconds(static_cast<long>(settings.playSeconds * 1000));
    runFor(io, 1s);  // the junk has connected before the count can mean anything
    if (runUntil(io, playUntil, onlyHealthyLeft)) result.junkGone = since(run.junkStart);
    // Plays out the rest of the time even if the junk left early, so the healthy rooms are judged
    // over the full length.
    runUntil(io, playUntil, [] { return false; });

    // [End] the last events arrive, then everybody goes
    run.sending = false;
    runFor(io, 1s);
    result.residentPeakMiB = mib(metrics.peakBytes());
    for (std::size_t i = 0; i + 1 < healthy.size(); i += 2) {
        // The host gets its own events back and the guest's; the guest the host's.
        result.eventsExpected += healthy[i]->sent * 2 + healthy[i + 1]->sent;
    }
    run.finishing = true;
    for (const auto& client : healthy) client->close();
    runFor(io, 500ms);

    // In the order of the JunkKind values. Oversize messages and floods get no time beyond the
    // slack, as the relay should end those on sight and not by a deadline.
    const std::chrono::milliseconds kindLimits[junkKinds] = {
        settings.handshakeTimeout, settings.handshakeTimeout, 0ms, 0ms, settings.idleTimeout};
    for (std::size_t kind = 0; kind < junkKinds; ++kind) result.junk[kind].limit = kindLimits[kind] + settings.slack;
    return result;
}

bool FaultResult::passed(const FaultSettings& settings) const {
    if (roomsReady != settings.rooms || lost != 0 || reordered != 0 || healthyDropped != 0 || !errors.empty())
        return false;
    // The second test keeps a run that sent nothing from passing because zero equals zero.
    if (eventsReceived != eventsExpected || eventsSent == 0) return false;
    if (!junkGone || *junkGone > junkLimit) return false;
    if (residentPeakMiB > settings.maxResidentMiB) return false;
    for (std::size_t kind = 0; kind < junkKinds; ++kind) {
        const JunkFigures& f = junk[kind];
        if (static_cast<JunkKind>(kind) == JunkKind::nonReader) continue;  // seen only in the socket count
        // Each client of the kind must have been ended, and the slowest of them within its limit;
        // one left over is enough to fail.
        if (f.ended != f.started || f.slowestEnd > f.limit) return false;
    }
    return true;
}

void printReport(const FaultSettings& settings, const FaultResult& result, std::ostream& out) {
    // These settings stay on the caller's stream after the report is written.
    out << std::fixed << std::setprecision(1);
    out << "healthy rooms: " << result.roomsReady << " of " << settings.rooms << " played throughout\n";
    out << "events: " << result.eventsSent << " sent, " << result.eventsReceived << " received of "
        << result.eventsExpected << " expected, " << result.lost << " lost, " << result.reordered << " reordered\n";
    out << "healthy connections dropped: " << result.healthyDropped << "\n";
    for (std::size_t kind = 0; kind < junkKinds; ++kind) {
        const JunkFigures& f = result.junk[kind];
        out << "junk, " << junkKindName(static_cast<JunkKind>(kind)) << ": " << f.started << " started";
        if (static_cast<JunkKind>(kind) == JunkKind::nonReader)
            out << " (their end shows in the relay's socket count)\n";
        else
            out << ", " << f.ended << " ended by the relay, the last after " << f.slowestEnd.count() << " ms (limit "
                << f.limit.count() << " ms)\n";
    }
    if (result.junkGone)
        out << "junk gone after: " << result.junkGone->count() << " ms (limit " << result.junkLimit.count() << " ms)\n";
    else
        out << "junk gone after: never, within the run (limit " << result.junkLimit.count() << " ms)\n";
    out << "relay memory: " << result.residentBeforeMiB << " MiB with the healthy rooms, peak " << result.residentPeakMiB
        << " MiB (bound " << settings.maxResidentMiB << " MiB)\n";
    out << "errors: " << result.errors.size() << "\n";
    for (const std::string& error : result.errors) out << "  " << error << "\n";
    out << (result.passed(settings) ? "passed" : "FAILED") << "\n";
}

}  // namespace relayfault
