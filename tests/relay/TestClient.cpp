/*
 * Drives one WebSocket connection to the relay from a test, turning Asio's asynchronous operations
 * into blocking calls. The constructor connects, shakes hands and starts a read that re-arms
 * itself; its handler moves arriving messages into inbox_ and records the end of the connection in
 * ended_ and endError_. Handlers run inside runUntil() or poll(), so the expect functions pump the
 * io_context until inbox_ or ended_ changes, then judge what came. Unmet expectations become
 * GoogleTest failures. The free functions at the end fill rooms and build texts for tests.
 */
#include "tests/relay/TestClient.h"

#include <boost/asio/ip/address.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket/error.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <algorithm>

namespace test {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
namespace wire = net::wire;

TestClient::TestClient(std::string name, std::uint16_t port, ClientOptions options)
    : name_(std::move(name)), socket_(io_) {
    tcp::socket& tcpSocket = socket_.next_layer();
    beast::error_code error;
    // Opened by hand, not by the connect, because the receive buffer must be set before the TCP
    // handshake and the local address bound before connecting. Port 0 in the bind lets the system
    // pick a free port.
    tcpSocket.open(tcp::v4(), error);
    if (!error && options.receiveBufferBytes > 0) {
        tcpSocket.set_option(asio::socket_base::receive_buffer_size(options.receiveBufferBytes), error);
    }
    if (!error) tcpSocket.bind({asio::ip::make_address(options.localAddress), 0}, error);
    if (error) {
        ADD_FAILURE() << name_ << ": cannot open a socket: " << error.message();
        return;
    }

    bool done = false;
    tcpSocket.async_connect({asio::ip::make_address("127.0.0.1"), port}, [&](beast::error_code result) {
        error = result;
        done = true;
    });
    // A false result means the handler never ran, so `error` says nothing about this step; `done`
    // decides which reason is printed.
    if (!runUntil([&] { return done; }, options.connectLimit) || error) {
        ADD_FAILURE() << name_ << ": cannot connect to port " << port << ": " << (done ? error.message() : "timed out");
        abandon(done);
        return;
    }

    done = false;
    // Each message goes out as a single frame, whatever its size.
    socket_.auto_fragment(false);
    socket_.async_handshake("127.0.0.1:" + std::to_string(port), "/", [&](beast::error_code result) {
        error = result;
        done = true;
    });
    if (!runUntil([&] { return done; }, options.connectLimit) || error) {
        ADD_FAILURE() << name_ << ": the WebSocket handshake failed: " << (done ? error.message() : "timed out");
        abandon(done);
        return;
    }
    // Stays true after the connection ends; ended_ tells that apart, which is why write() and
    // close() check both.
    connected_ = true;
    readNext();
}

// Drops the TCP connection without a close frame. io_ is not run again, so the pending read's
// handler, which holds `this`, is destroyed without being called.
TestClient::~TestClient() {
    beast::error_code ignored;
    socket_.next_layer().close(ignored);
}

// `done` is a reference so that the wait below sees the caller's handler set it. If the operation
// had already failed, it is true on entry and the wait returns at once.
void TestClient::abandon(const bool& done) {
    // The operation given up on refers to the caller's locals: its handler must have run before they go.
    beast::error_code ignored;
    socket_.next_layer().close(ignored);
    runUntil([&] { return done; }, waitLimit);
    ended_ = true;
}

// Keeps one read pending by starting the next from the handler of the last. After an error no read
// is started, so io_ can run out of work and runUntil() can return before its deadline.
void TestClient::readNext() {
    socket_.async_read(buffer_, [this](beast::error_code error, std::size_t) {
        if (error) {
            // A clean close lands here too: Beast reports it to the read as
            // websocket::error::closed.
            ended_ = true;
            endError_ = error;
            return;
        }
        inbox_.push_back(beast::buffers_to_string(buffer_.data()));
        // Without this the next message would be appended to the one just stored.
        buffer_.consume(buffer_.size());
        readNext();
    });
}

// Runs one handler at a time and checks `done` after each, so it returns as soon as the condition
// holds. The check comes before the deadline's, so a condition already met gives true even with a
// zero timeout.
bool TestClient::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        // An io_context that ran out of work stays stopped and would run no handler until
        // restarted.
        if (io_.stopped()) io_.restart();
        // Nothing left to wait for: nothing will change any more.
        if (io_.run_one_for(deadline - now) == 0 && io_.stopped()) return done();
    }
    return true;
}

// Returns only when the write has finished or been abandoned, so `bytes` is not copied. The
// pending read goes on during the wait, so messages may reach inbox_ meanwhile.
bool TestClient::write(std::string_view bytes, bool text) {
    if (!connected_ || ended_) return false;
    bool done = false;
    beast::error_code error;
    // The setting sticks to the stream, so it is set before each write lest a text follow a binary
    // message with the wrong type.
    socket_.text(text);
    socket_.async_write(asio::buffer(bytes.data(), bytes.size()), [&](beast::error_code result, std::size_t) {
        error = result;
        done = true;
    });
    if (!runUntil([&] { return done; }, waitLimit)) {
        // The write still refers to `bytes`; nothing may outlive this call but a closed socket.
        abandon(done);
        return false;
    }
    return !error;
}

void TestClient::send(std::string_view text) {
    if (!write(text, true)) ADD_FAILURE() << name_ << ": cannot send " << text.substr(0, 200) << describeEnd();
}

bool TestClient::trySend(std::string_view text) { return write(text, true); }

void TestClient::sendBinary(std::string_view bytes) {
    if (!write(bytes, false)) ADD_FAILURE() << name_ << ": cannot send a binary message" << describeEnd();
}

std::string TestClient::describeEnd() const {
    if (!ended_) return "";
    return " (the connection has ended: " + endError_.message() + ", close code " +
           std::to_string(socket_.reason().code) + ")";
}

// Messages that came before the connection ended are still handed out: the end counts as a failure
// once inbox_ is empty.
std::string TestClient::expectText(std::chrono::milliseconds limit) {
    runUntil([&] { return !inbox_.empty() || ended_; }, limit);
    if (inbox_.empty()) {
        if (ended_) {
            ADD_FAILURE() << name_ << ": expected a message, but" << describeEnd();
        } else {
            ADD_FAILURE() << name_ << ": expected a message, none came within " << limit.count() << " ms";
        }
        return "";
    }
    std::string text = std::move(inbox_.front());
    inbox_.pop_front();
    return text;
}

namespace {

// A message in the codec's one spelling, so two equal messages compare equal as text.
std::string canonicalText(const std::string& text) {
    // Decoding and encoding again removes differences in spelling, such as the order of fields.
    // Text that does not decode comes back with the reason in front, so the comparison fails and
    // shows why.
    const auto decoded = wire::decodeServerMessage(text);
    if (const auto* message = std::get_if<wire::ServerMessage>(&decoded)) return wire::encode(*message);
    return "(not a relay message: " + std::get<wire::DecodeFailure>(decoded).message + ") " + text;
}

}  // namespace

void TestClient::expectMessage(const wire::ServerMessage& expected, std::chrono::milliseconds limit) {
    const std::string text = expectText(limit);
    // expectText() has already reported a missing message, so nothing is compared with "".
    if (!text.empty()) {
        EXPECT_EQ(canonicalText(text), wire::encode(expected)) << name_;
    }
}

// Reads as many messages as are expected and compares both lists sorted: B, A matches A, B, while
// A, A does not, as duplicates count.
void TestClient::expectInAnyOrder(const std::vector<wire::ServerMessage>& expected) {
    std::vector<std::string> wanted;
    std::vector<std::string> got;
    for (const wire::ServerMessage& message : expected) {
        wanted.push_back(wire::encode(message));
        const std::string text = expectText();
        if (text.empty()) return;
        got.push_back(canonicalText(text));
    }
    std::sort(wanted.begin(), wanted.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, wanted) << name_;
}

void TestClient::expectError(std::string_view request, int code) {
    const wire::Error error = expect<wire::Error>();
    EXPECT_EQ(error.request, request) << name_;
    EXPECT_EQ(error.code, code) << name_ << ": " << error.message;
}

// A quiet connection takes the whole `duration`. An unexpected message is removed after it is
// reported, so the next expectation starts from the one behind it.
void TestClient::expectNothing(std::chrono::milliseconds duration) {
    runUntil([&] { return !inbox_.empty() || ended_; }, duration);
    if (!inbox_.empty()) {
        ADD_FAILURE() << name_ << ": expected nothing, got " << inbox_.front();
        inbox_.pop_front();
    } else if (ended_) {
        ADD_FAILURE() << name_ << ": expected nothing, but" << describeEnd();
    }
}

int TestClient::expectClose() {
    if (!runUntil([&] { return ended_; }, waitLimit)) {
        ADD_FAILURE() << name_ << ": expected the relay to close the connection; it is still open";
        return noCloseFrame;
    }
    for (const std::string& text : inbox_) ADD_FAILURE() << name_ << ": expected the close, got " << text;
    inbox_.clear();
    // A close frame may come with the socket already shut behind it (the relay does not wait for our answer
    // to the close): the frame's code is what the relay said.
    if (endError_ != websocket::error::closed && socket_.reason().code == websocket::close_code::none) {
        ADD_FAILURE() << name_ << ": the connection ended without a close frame: " << endError_.message();
        return noCloseFrame;
    }
    // A close frame that carries no status gives 0 (close_code::none), which differs from
    // noCloseFrame, -1.
    return socket_.reason().code;
}

// Unlike expectClose(), an end without a close frame is a result here, not a failure; only a
// connection still open after waitLimit fails the test.
int TestClient::readToEnd() {
    const bool ended = runUntil([&] { return ended_; }, waitLimit);
    inbox_.clear();
    if (!ended) {
        ADD_FAILURE() << name_ << ": expected the relay to end the connection; it is still open";
        return noCloseFrame;
    }
    const bool closeFrameCame = endError_ == websocket::error::closed || socket_.reason().code != websocket::close_code::none;
    return closeFrameCame ? socket_.reason().code : noCloseFrame;
}

std::size_t TestClient::poll() {
    if (io_.stopped()) io_.restart();
    // Reads that complete start the next one, so a single call can collect several messages
    // already received.
    io_.poll();
    return inbox_.size();
}

void TestClient::close() {
    if (!connected_ || ended_) return;
    bool done = false;
    socket_.async_close(websocket::close_code::normal, [&](beast::error_code) { done = true; });
    // Waits for the pending read as well as the close itself, so ended() is true once this
    // succeeds.
    if (!runUntil([&] { return done && ended_; }, waitLimit)) {
        ADD_FAILURE() << name_ << ": the relay did not answer the close";
    }
}

wire::Welcome TestClient::hello(const std::string& nickname, const std::string& version, int protocol) {
    send(wire::Hello{.version = version, .nickname = nickname, .protocol = protocol});
    wire::Welcome welcome = expect<wire::Welcome>();
    token_ = welcome.token;
    return welcome;
}

wire::Joined TestClient::create(const std::string& room, int maxPlayers, std::int64_t playerTtlMs,
                                std::int64_t emptyRoomTtlMs) {
    send(wire::CreateRoom{
        .room = room, .maxPlayers = maxPlayers, .playerTtlMs = playerTtlMs, .emptyRoomTtlMs = emptyRoomTtlMs});
    return expect<wire::Joined>();
}

wire::Joined TestClient::join(const std::string& room) {
    send(wire::JoinRoom{.room = room});
    return expect<wire::Joined>();
}

// The token is a parameter, not token_, so a client can return with the token another connection
// was given.
wire::Joined TestClient::rejoin(const std::string& room, const std::string& token) {
    send(wire::RejoinRoom{.room = room, .token = token});
    return expect<wire::Joined>();
}

// Sends no hello for anyone. With a host and two guests, the host reads two Entered and the first
// guest one; a guest joins `in` after its own arrival is read, as it gets Joined for that instead.
void gatherInRoom(const std::string& room, TestClient& host, const std::vector<TestClient*>& guests, RoomRules rules) {
    host.create(room, rules.maxPlayers, rules.playerTtlMs, rules.emptyRoomTtlMs);
    std::vector<TestClient*> in{&host};
    for (TestClient* guest : guests) {
        guest->join(room);
        for (TestClient* member : in) member->expect<wire::Entered>();
        in.push_back(guest);
    }
}

std::string describeMembers(const std::vector<wire::RoomMember>& members) {
    std::string text;
    for (const wire::RoomMember& member : members) {
        if (!text.empty()) text += " ";
        text += std::to_string(member.actor) + ":" + member.nickname + (member.active ? "" : "(inactive)");
    }
    return text;
}

// Tries one text, then two and so on, until the characters left after the fixed parts fit the
// limit per text. With `to` as "all", head is 42 bytes and tail 2, so one text has an overhead of
// 46 and 100 bytes leave 54 characters.
std::string eventTextOfSize(std::size_t bytes, std::string_view to) {
    const std::string head = R"({"op":"event","code":3,"to":")" + std::string(to) + R"(","data":[)";
    const std::string tail = "]}";
    // k texts cost 2k quotes and k-1 commas besides their characters.
    for (std::size_t count = 1; count <= wire::maxEventTexts; ++count) {
        const std::size_t overhead = head.size() + tail.size() + 3 * count - 1;
        // Each text needs at least one character. More texts only raise the overhead, so a size
        // too small here stays too small.
        if (bytes < overhead + count) break;
        std::size_t characters = bytes - overhead;
        if (characters > count * wire::maxEventTextCharacters) continue;
        std::string text = head;
        for (std::size_t index = 0; index < count; ++index) {
            // Fills each text as far as it can while keeping one character for each text after it.
            // If the limit were 10, 12 characters in two texts would give 10 and 2.
            const std::size_t length = characters - (count - index - 1) <= wire::maxEventTextCharacters
                                           ? characters - (count - index - 1)
                                           : wire::maxEventTextCharacters;
            if (index > 0) text += ",";
            text += "\"" + std::string(length, 'A') + "\"";
            characters -= length;
        }
        return text + tail;
    }
    ADD_FAILURE() << "no event of " << bytes << " bytes can be made";
    return "";
}

}  // namespace test
