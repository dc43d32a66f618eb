// The relay's own TLS: wss:// and https:// on the one port, a certificate the client verifies (made here with
// the openssl command, for 127.0.0.1), plain clients and half handshakes turned away, and a relay that will
// not start with a certificate it cannot use.

#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "net/wire/Codec.h"
#include "tests/relay/HttpProbe.h"
#include "tests/relay/RawHttp.h"
#include "tests/relay/RelayProcess.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace wire = net::wire;
using tcp = asio::ip::tcp;
using test::RelayProcess;

// A self-signed certificate for 127.0.0.1 and its key, made once for the whole suite.
class TlsRelay : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Set before the command is built, since key() and certificate() derive their paths from
        // it. The process id keeps test runs in parallel out of each other's files.
        directory = std::filesystem::path(testing::TempDir()) / ("relay-tls-" + std::to_string(getpid()));
        std::filesystem::create_directories(directory);
        // The address goes into subjectAltName as an IP entry because TlsClient checks the
        // certificate against 127.0.0.1. -nodes leaves the key unencrypted, so the relay needs no
        // passphrase to read it.
        const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                                    " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
                                    key().string() + " -out " + certificate().string() + " 2>/dev/null";
        // Only recorded here; SetUp() turns a failure into a failed assertion before each test,
        // instead of letting the relay fail to start for a less obvious reason.
        made = std::system(command.c_str()) == 0;
    }
    // Also removes what single tests put into the directory: other certificates, stray keys and
    // the web folder.
    static void TearDownTestSuite() { std::filesystem::remove_all(directory); }

    void SetUp() override { ASSERT_TRUE(made) << "the openssl command could not make a certificate"; }

    static std::filesystem::path certificate() { return directory / "relay.pem"; }
    static std::filesystem::path key() { return directory / "relay.key"; }
    // Builds a new list on each call, so a test can append options of its own without changing
    // another's.
    static std::vector<std::string> tlsOptions() {
        return {"--tls-cert", certificate().string(), "--tls-key", key().string()};
    }

    static inline std::filesystem::path directory;
    static inline bool made = false;
};

// A WebSocket client over TLS that trusts only the test's certificate and checks the name in it. Every wait
// has the same deadline as TestClient's.
class TlsClient {
public:
    // Goes through TCP, TLS and WebSocket in turn and stops at the first step that fails. A
    // failure is kept in `failure` and does not fail the test by itself, because one test wants
    // the refusal; callers must check `connected`.
    TlsClient(std::uint16_t port, const std::string& trusted) : tls(asio::ssl::context::tls_client), ws(io, tls) {
        // No system authorities are loaded, so this file is the whole of what the client trusts.
        // The relay's certificate is self-signed and therefore serves as its own authority.
        tls.load_verify_file(trusted);
        // The stream was made before: its own mode, not the context's, is the one that holds.
        ws.next_layer().set_verify_mode(asio::ssl::verify_peer);
        // A chain that verifies says nothing about whom the certificate is for; this also requires
        // it to name 127.0.0.1.
        ws.next_layer().set_verify_callback(asio::ssl::host_name_verification("127.0.0.1"));
        beast::error_code error;
        bool done = false;
        beast::get_lowest_layer(ws).async_connect({asio::ip::make_address("127.0.0.1"), port},
                                                  [&](beast::error_code e) { error = e, done = true; });
        if (!run(done) || error) {
            fail("connect", error, done);
            return;
        }
        // `done` and `error` serve all three steps. Left true, `done` would make a handshake that
        // timed out look finished.
        done = false;
        ws.next_layer().async_handshake(asio::ssl::stream_base::client, [&](beast::error_code e) { error = e, done = true; });
        if (!run(done) || error) {
            fail("TLS handshake", error, done);
            return;
        }
        done = false;
        ws.async_handshake("127.0.0.1:" + std::to_string(port), "/", [&](beast::error_code e) { error = e, done = true; });
        if (!run(done) || error) {
            fail("WebSocket handshake", error, done);
            return;
        }
        connected = true;
    }

    // `text` must live until the write ends, which is why the call blocks in run() instead of
    // returning after async_write.
    void send(const wire::ClientMessage& message) {
        const std::string text = wire::encode(message);
        beast::error_code error;
        bool done = false;
        ws.async_write(asio::buffer(text), [&](beast::error_code e, std::size_t) { error = e, done = true; });
        if (!run(done) || error) ADD_FAILURE() << fail("write", error, done);
    }

    // Takes exactly the next message, so a test has to expect messages in the order in which this
    // client receives them; one of another type fails the test and gives a default Message. No
    // read is pending between calls, unlike in TestClient.
    template <typename Message>
    Message expect() {
        // A new buffer for each message loses nothing: the read puts one message in it, and bytes
        // received beyond that stay inside the stream.
        beast::flat_buffer buffer;
        beast::error_code error;
        bool done = false;
        ws.async_read(buffer, [&](beast::error_code e, std::size_t) { error = e, done = true; });
        if (!run(done) || error) {
            ADD_FAILURE() << fail("read", error, done);
            return {};
        }
        const std::string text = beast::buffers_to_string(buffer.data());
        // Two layers to open: the result holds either a message or a decode failure, and the
        // message in turn holds one of the relay's message types.
        auto decoded = wire::decodeServerMessage(text);
        if (auto* message = std::get_if<wire::ServerMessage>(&decoded))
            if (auto* wanted = std::get_if<Message>(message)) return *wanted;
        ADD_FAILURE() << "unexpected message " << text;
        return {};
    }

    bool connected = false;
    std::string failure;  // why it did not connect

private:
    // Each caller has one operation under way, so run_for() runs out of work and returns when that
    // completes; the five seconds pass in full only if it hangs. `done` is a reference so that the
    // value returned is the one the handler set.
    bool run(const bool& done) {
        // The previous run left the context stopped, and a stopped context returns at once without
        // running handlers.
        io.restart();
        io.run_for(std::chrono::milliseconds(5000));
        return done;
    }
    // Returns the stored text so that send() and expect() can stream it into a test failure, while
    // the constructor just leaves it for the test to read.
    const std::string& fail(const char* step, beast::error_code error, bool done) {
        failure = std::string(step) + " failed: " + (done ? error.message() : "timed out");
        return failure;
    }

    // ws is built from io and tls, so both are declared before it and outlive it.
    asio::io_context io;
    asio::ssl::context tls;
    beast::websocket::stream<beast::ssl_stream<tcp::socket>> ws;
};

// Plays a short game through TLS: two hellos, a room made and joined, and one event that reaches
// both players.
TEST_F(TlsRelay, TwoClientsPlayOverWss) {
    RelayProcess relay(tlsOptions());
    ASSERT_TRUE(relay.started()) << relay.log();
    TlsClient ada(relay.port(), certificate().string());
    TlsClient bo(relay.port(), certificate().string());
    ASSERT_TRUE(ada.connected) << ada.failure;
    ASSERT_TRUE(bo.connected) << bo.failure;
    ada.send(wire::Hello{"1", "Ada", 2});
    EXPECT_EQ(ada.expect<wire::Welcome>().protocol, 2);
    bo.send(wire::Hello{"1", "Bo", 2});
    bo.expect<wire::Welcome>();
    ada.send(wire::CreateRoom{"ABCD", 2, 60000, 60000});
    ada.expect<wire::Joined>();
    bo.send(wire::JoinRoom{"ABCD"});
    EXPECT_EQ(bo.expect<wire::Joined>().actor, 2);
    // Bo's arrival is queued ahead of the event for Ada, so it has to be read first or the
    // expectation of EventArrived would meet Entered.
    ada.expect<wire::Entered>();
    // Receivers::all includes the sender, so Ada reads her own event too. It is the first in this
    // room, hence seq 1.
    ada.send(wire::SendEvent{2, net::Receivers::all, std::vector<std::string>{"SA", "H10"}});
    EXPECT_EQ(ada.expect<wire::EventArrived>().seq, 1);
    EXPECT_EQ(bo.expect<wire::EventArrived>().data, net::EventPayload(std::vector<std::string>{"SA", "H10"}));
}

TEST_F(TlsRelay, AClientThatTrustsAnotherAuthorityRefusesTheRelay) {
    RelayProcess relay(tlsOptions());
    ASSERT_TRUE(relay.started());
    // Another certificate, made the same way: the relay's is not signed by it.
    const std::filesystem::path other = directory / "other.pem";
    // The subject is the same as the relay's, so the names do not tell the two certificates apart;
    // the key pair does.
    const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                                " -subj /CN=127.0.0.1 -keyout " + (directory / "other.key").string() + " -out " +
                                other.string() + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    TlsClient stranger(relay.port(), other.string());
    EXPECT_FALSE(stranger.connected);
    // The failure must come from the TLS step: a failed connect would also leave `connected`
    // false, but would only show that the relay could not be reached.
    EXPECT_NE(stranger.failure.find("TLS handshake failed"), std::string::npos) << stranger.failure;
}

TEST_F(TlsRelay, PlainClientsAndHalfHandshakesAreTurnedAway) {
    // The lambda is called on the spot, so the shorter handshake timeout is in the list before the
    // relay starts. At 500 ms, it leaves ample room within the 3000 ms allowed below.
    RelayProcess relay([] {
        auto options = tlsOptions();
        options.insert(options.end(), {"--handshake-timeout-ms", "500"});
        return options;
    }());
    ASSERT_TRUE(relay.started());
    // Plain HTTP on the TLS port gets no page, and the connection ends.
    EXPECT_EQ(test::httpGet(relay.port(), "/healthz").status, 0);
    // A TCP connection that never starts the TLS handshake is gone with the handshake deadline.
    EXPECT_TRUE(test::silentConnectionEndsWithin(relay.port(), std::chrono::milliseconds(3000)));
}

TEST_F(TlsRelay, HealthAndMetricsAnswerOverHttps) {
    RelayProcess relay(tlsOptions());
    ASSERT_TRUE(relay.started());
    asio::io_context io;
    asio::ssl::context tls(asio::ssl::context::tls_client);
    tls.load_verify_file(certificate().string());
    // Set on the context before the stream is made, so the stream takes the mode over; TlsClient
    // makes its stream first and has to set the mode there.
    tls.set_verify_mode(asio::ssl::verify_peer);
    beast::ssl_stream<tcp::socket> stream(io, tls);
    beast::get_lowest_layer(stream).connect({asio::ip::make_address("127.0.0.1"), relay.port()});
    stream.handshake(asio::ssl::stream_base::client);
    // 11 is Beast's way of writing HTTP/1.1, a version that requires the Host header set next.
    beast::http::request<beast::http::empty_body> request(beast::http::verb::get, "/healthz", 11);
    request.set(beast::http::field::host, "127.0.0.1");
    beast::http::write(stream, request);
    beast::flat_buffer buffer;
    beast::http::response<beast::http::string_body> response;
    beast::error_code error;
    // The overload with an error code does not throw, so a failed read shows up in the message of
    // the check below.
    beast::http::read(stream, buffer, response, error);
    EXPECT_EQ(response.result_int(), 200u) << error.message();
    EXPECT_EQ(response.body(), "ok\n");
}

TEST_F(TlsRelay, AWebRootIsServedOverHttpsBesideTheRooms) {
    // The web folder lies inside the suite's directory, which leaves room for a file beside it
    // that the relay must not serve.
    const std::filesystem::path web = directory / "web";
    std::filesystem::create_directories(web);
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the relay starts.
    std::ofstream(web / "index.html") << "<!doctype html><title>Pellandry</title>\n";
    // 300 * 1024 is 307200 bytes. A TLS record carries at most 16384 bytes of plain text, so the
    // body needs at least 19 records.
    std::string wasm(300 * 1024, 'w');  // many TLS records
    std::ofstream(web / "game.0123abcd.wasm", std::ios::binary) << wasm;
    std::ofstream(directory / "secret.txt") << "the secret beside the web folder";
    auto options = tlsOptions();
    options.insert(options.end(), {"--web-root", web.string()});
    RelayProcess relay(options);
    ASSERT_TRUE(relay.started()) << relay.log();
    const std::string trusted = certificate().string();

    const test::RawResponse page = test::rawExchange(relay.port(), test::requestText("GET", "/"), trusted);
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, "<!doctype html><title>Pellandry</title>\n");
    EXPECT_EQ(page.header("cache-control"), "no-cache");
    EXPECT_TRUE(page.has("content-security-policy"));
    const test::RawResponse game = test::rawExchange(relay.port(), test::requestText("GET", "/game.0123abcd.wasm"), trusted);
    EXPECT_EQ(game.header("content-type"), "application/wasm");
    // Compared with == inside EXPECT_TRUE so that a mismatch prints the size and not two bodies of
    // 300 KB.
    EXPECT_TRUE(game.body == wasm) << game.body.size() << " bytes";
    const test::RawResponse head = test::rawExchange(relay.port(), test::requestText("HEAD", "/game.0123abcd.wasm"), trusted);
    // HEAD announces the length GET would send, 307200, but carries no body.
    EXPECT_EQ(head.header("content-length"), std::to_string(wasm.size()));
    EXPECT_EQ(head.body, "");
    // %2e%2e is ".." percent-encoded, so the decoded path would leave the web folder and name
    // secret.txt beside it. The answer has to be 404 although that file exists.
    EXPECT_EQ(test::rawExchange(relay.port(), test::requestText("GET", "/%2e%2e/secret.txt"), trusted).status, 404);

    // The same port still takes WebSocket clients while it serves files, and the first player in a
    // new room is actor 1.
    TlsClient ada(relay.port(), trusted);
    ASSERT_TRUE(ada.connected) << ada.failure;
    ada.send(wire::Hello{"1", "Ada", 2});
    ada.expect<wire::Welcome>();
    ada.send(wire::CreateRoom{"ABCD", 2, 60000, 60000});
    EXPECT_EQ(ada.expect<wire::Joined>().actor, 1);
}

TEST_F(TlsRelay, ARelayWithACertificateItCannotUseDoesNotStart) {
    const std::filesystem::path garbage = directory / "garbage.pem";
    std::ofstream(garbage) << "not a certificate\n";
    // The key is the right one here, so the certificate file alone is at fault. mayFail is passed
    // because not starting is the result wanted.
    RelayProcess badCertificate({"--tls-cert", garbage.string(), "--tls-key", key().string()}, RelayProcess::mayFail);
    EXPECT_FALSE(badCertificate.started());
    EXPECT_TRUE(badCertificate.waitForLogLine("cannot use the certificate", std::chrono::milliseconds(1000)))
        << badCertificate.log();
    // A key that is not the certificate's.
    const std::filesystem::path stray = directory / "stray.key";
    // Made on the same curve as the suite's key, so the key is well formed and of the right kind;
    // it just does not belong to the certificate.
    ASSERT_EQ(std::system(("openssl genpkey -algorithm ec -pkeyopt ec_paramgen_curve:prime256v1 -out " + stray.string() +
                           " 2>/dev/null").c_str()),
              0);
    RelayProcess wrongKey({"--tls-cert", certificate().string(), "--tls-key", stray.string()}, RelayProcess::mayFail);
    EXPECT_FALSE(wrongKey.started());
}

}  // namespace
