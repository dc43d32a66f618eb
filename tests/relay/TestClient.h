#pragma once
// A blocking WebSocket client of the relay, for tests. Every wait has a deadline, so a relay that hangs
// fails the test in seconds instead of hanging it.
//
// A read is always pending, and the client's own io_context runs only while the test waits on this client
// (send, expect..., poll). So a client the test leaves alone reads nothing and answers no pings: that is how
// the tests make a slow reader and a silent connection.

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "net/wire/Codec.h"
#include "net/wire/Messages.h"

namespace test {

inline constexpr std::chrono::milliseconds waitLimit{5000};
inline constexpr int noCloseFrame = -1;  // expectClose(): the connection ended without a close frame

struct ClientOptions {
    std::string localAddress = "127.0.0.1";  // the address the relay sees: any of 127.0.0.0/8 works
    int receiveBufferBytes = 0;              // SO_RCVBUF, set before connecting; 0 keeps the system's
    std::chrono::milliseconds connectLimit = waitLimit;  // for the connection and the handshake each
};

class TestClient {
public:
    // Connects and makes the WebSocket handshake on path "/"; a failure fails the test.
    TestClient(std::string name, std::uint16_t port, ClientOptions options = {});
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    bool connected() const { return connected_; }
    bool ended() const { return ended_; }  // the relay ended the connection, as far as was read
    const std::string& name() const { return name_; }
    const std::string& token() const { return token_; }  // from hello()'s welcome

    void send(std::string_view text);  // a text frame; a failure to write fails the test
    void send(const net::wire::ClientMessage& message) { send(net::wire::encode(message)); }
    bool trySend(std::string_view text);  // for writes that may meet a closed connection
    void sendBinary(std::string_view bytes);

    // The next message as text; a failure (and "") if none comes within `limit` or the connection ends.
    std::string expectText(std::chrono::milliseconds limit = waitLimit);
    // The next message, which must be a Message; a failure (and a default Message) otherwise.
    template <typename Message>
    Message expect();
    // The next message, which must be `expected` field for field.
    void expectMessage(const net::wire::ServerMessage& expected, std::chrono::milliseconds limit = waitLimit);
    // The next messages, which must be `expected` in any order: for messages whose order the relay does not
    // promise (a departing host's memberLeft and the hostChanged after it).
    void expectInAnyOrder(const std::vector<net::wire::ServerMessage>& expected);
    void expectError(std::string_view request, int code);
    void expectNothing(std::chrono::milliseconds duration);
    // Reads to the end of the connection; the close code, or noCloseFrame. Messages on the way fail the test.
    int expectClose();
    // Reads to the end of the connection, dropping what arrives on the way; the close code, or noCloseFrame.
    int readToEnd();
    // Handles what has already arrived, without waiting; the number of messages waiting to be expected.
    std::size_t poll();
    void close();  // a clean close (1000), waiting for the relay's answer

    // [The usual first steps] each checks the answer and fails the test on another.
    net::wire::Welcome hello(const std::string& nickname = "", const std::string& version = "1", int protocol = 1);
    net::wire::Joined create(const std::string& room, int maxPlayers = 2, std::int64_t playerTtlMs = 60000,
                             std::int64_t emptyRoomTtlMs = 60000);
    net::wire::Joined join(const std::string& room);
    net::wire::Joined rejoin(const std::string& room, const std::string& token);

private:
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    // Closes the socket and waits for the operation under way to end (it is given `done` to set).
    void abandon(const bool& done);
    void readNext();
    std::string describeEnd() const;  // why the connection ended, for failure messages; "" while open
    bool write(std::string_view bytes, bool text);

    std::string name_;
    boost::asio::io_context io_;
    boost::beast::websocket::stream<boost::asio::ip::tcp::socket> socket_;
    boost::beast::flat_buffer buffer_;
    std::deque<std::string> inbox_;
    bool connected_ = false;
    bool ended_ = false;  // the pending read failed: the connection is over
    boost::beast::error_code endError_;
    std::string token_;
};

template <typename Message>
Message TestClient::expect() {
    const std::string text = expectText();
    if (text.empty()) return {};
    auto decoded = net::wire::decodeServerMessage(text);
    if (auto* message = std::get_if<net::wire::ServerMessage>(&decoded)) {
        if (auto* wanted = std::get_if<Message>(message)) return *wanted;
    }
    ADD_FAILURE() << name_ << ": expected " << net::wire::opName(net::wire::ServerMessage{Message{}}) << ", got "
                  << text;
    return {};
}

// What a create asks of a room, as TestClient::create takes it.
struct RoomRules {
    int maxPlayers = 2;
    std::int64_t playerTtlMs = 60000;
    std::int64_t emptyRoomTtlMs = 60000;
};

// `host` makes `room` and `guests` join it one after another, each join checked and its Entered read by
// everyone already in: the test goes on from a full table with nothing left to read.
void gatherInRoom(const std::string& room, TestClient& host, const std::vector<TestClient*>& guests,
                  RoomRules rules = {});

// The members of a joined as one line, "1:Ada 2:Bo(inactive)", so a test states them at a glance.
std::string describeMembers(const std::vector<net::wire::RoomMember>& members);

// An event message of exactly `bytes` bytes on the wire, its data a list of texts.
std::string eventTextOfSize(std::size_t bytes, std::string_view to);

}  // namespace test
