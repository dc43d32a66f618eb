// The room connection over TLS: a relay with a certificate for "localhost" that a private authority signed
// (both made here with the openssl command). The game trusts that authority only when told (--tls-ca), and
// checks the host name; a connection over TLS drops and comes back like any other.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "net/TrustedAuthorities.h"
#include "tests/online/RoomDevice.h"
#include "tests/support/InProcessRelay.h"
#include "tests/support/LossyProxy.h"

namespace {

using test::Device;

// Makes a private authority and a certificate for the relay with the openssl command, once for the
// suite, and gives each test its own relay serving that certificate. Tests build devices from
// url(), trusted() and device(), then step their apps until the recorded reports show the state
// they wait for. The directory and the success flag are static and shared, so a file one test
// writes stays there for the tests after it, until the suite ends and the directory goes.
class TlsConnection : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps two runs at the same time from writing over each other's keys.
        directory = std::filesystem::path(::testing::TempDir()) / ("pellandry-tls-" + std::to_string(getpid()));
        std::filesystem::create_directories(directory);
        std::ofstream(directory / "relay.ext") << "subjectAltName=DNS:localhost\n";
        // Joins two openssl steps: silences the one before it, and starts the next only if that
        // one succeeded.
        const std::string in = " 2>/dev/null && cd " + directory.string() + " && ";
        // Three steps: a self-signed authority that is allowed to sign certificates, a key and
        // signing request for the relay, and the authority's signature on that request. With
        // -nodes the keys are written unencrypted, so nothing stops to ask for a passphrase.
        const std::string commands =
            "cd " + directory.string() +
            " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj '/CN=Test authority'"
            " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign"
            " -keyout ca.key -out ca.pem" + in +
            "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=localhost"
            " -keyout relay.key -out relay.csr" + in +
            "openssl x509 -req -in relay.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile relay.ext"
            " -out relay.pem 2>/dev/null";
        // The steps are chained with &&, so a zero status means that the last one was reached and
        // succeeded too. The result is only kept here; SetUp turns it into a failure of each test.
        made = std::system(commands.c_str()) == 0;
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(directory); }

    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // null relay.
        ASSERT_TRUE(made) << "the openssl command could not make the certificates";
        relay::Settings settings;
        settings.tlsCertificateFile = (directory / "relay.pem").string();
        settings.tlsKeyFile = (directory / "relay.key").string();
        relay = std::make_unique<test::InProcessRelay>(settings);
    }

    // Needs the relay that SetUp makes, for its port. The host stays as the caller wrote it,
    // because that is the name the certificate is checked against.
    std::string url(const std::string& host) const { return "wss://" + host + ":" + std::to_string(relay->boundPort()); }
    static net::TlsSettings trusted() { return {(directory / "ca.pem").string()}; }

    // A device of the room service whose connection trusts what `tls` says.
    static std::unique_ptr<Device> device(const std::string& at, const net::TlsSettings& tls, const std::string& name) {
        return std::make_unique<Device>(at, name, tls);
    }

    static inline std::filesystem::path directory;
    static inline bool made = false;
    std::unique_ptr<test::InProcessRelay> relay;
};

// Goes past the handshake: a room is created and joined and an event crosses from host to guest,
// so the encrypted connection is seen to carry the room's traffic.
TEST_F(TlsConnection, ARelayWhoseAuthorityIsTrustedServesARoom) {
    auto host = device(url("localhost"), trusted(), "Ada");
    auto guest = device(url("localhost"), trusted(), "Bo");
    ASSERT_TRUE(test::stepUntil({&host->app, &guest->app}, [&] { return host->reports.connected && guest->reports.connected; }));
    host->service().createRoom("ABCD", {2, 300000, 60000});
    // The room must exist before the guest asks to join it.
    ASSERT_TRUE(test::stepUntil({&host->app}, [&] { return host->reports.created == 1; }));
    guest->service().joinRoom("ABCD");
    ASSERT_TRUE(test::stepUntil({&host->app, &guest->app}, [&] { return guest->reports.joined == 1; }));
    host->service().raiseEvent(2, std::int32_t{1}, net::Receivers::all);
    ASSERT_TRUE(test::stepUntil({&host->app, &guest->app}, [&] { return guest->reports.events.size() == 1; }));
}

// The system's store alone does not know the private authority, and the certificate names "localhost" only.
// Each refusal says why, after the lobby's own line.
TEST_F(TlsConnection, AnUntrustedAuthorityOrAnotherHostNameIsRefused) {
    test::InProcessRelay plain;
    // The signing request is a readable PEM file, but its block is a request and not a
    // certificate.
    const std::string notPem = (directory / "relay.csr").string();
    struct Case {
        const char* what;
        std::string at;
        net::TlsSettings tls;
        std::string reason;
    };
    // The first, second and last cases each spoil one part of the working setup: the trust, the
    // host name or the authority file. In the other two the device and the relay disagree on
    // whether to use TLS at all.
    const Case cases[] = {
        {"the system's store only", url("localhost"), {}, "the server's certificate is not trusted"},
        {"a name the certificate does not carry", url("127.0.0.1"), trusted(), "the server's certificate names another host"},
        {"a relay without TLS asked for it", "wss://127.0.0.1:" + std::to_string(plain.boundPort()), trusted(),
         "the server does not use TLS: try ws://"},
        {"TLS not asked for by a relay with it", "ws://localhost:" + std::to_string(relay->boundPort()), trusted(),
         "the server did not answer; with TLS, use wss://"},
        {"authorities that are no PEM certificates", url("localhost"), {notPem},
         "the certificate authorities in " + notPem + " cannot be used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto refused = device(c.at, c.tls, "Ada");
        ASSERT_TRUE(test::stepUntil({&refused->app}, [&] { return !refused->reports.disconnects.empty(); }, 15));
        EXPECT_EQ(refused->reports.disconnects.at(0), net::DisconnectCause::exceptionOnConnect);
        // Reports adds the reason in the same callback as the cause, so the entry exists once the
        // wait above has ended.
        EXPECT_EQ(refused->reports.disconnectReasons.at(0), c.reason);
        EXPECT_EQ(refused->reports.connected, 0);
    }
}

// What --tls-ca names is checked when the program starts.
TEST_F(TlsConnection, AnAuthorityFileHoldsAtLeastOnePemCertificate) {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // check reads it.
    std::ofstream(directory / "garbage.pem") << "not a certificate\n";
    // Opening the stream is enough to create the file, with nothing in it.
    std::ofstream(directory / "empty.pem");
    EXPECT_EQ(net::trustedAuthorityProblem(trusted().trustedAuthorityFile), "");
    // The key and the request are PEM too, only with other labels, so being PEM is not enough: the
    // block must be a certificate.
    for (const char* name : {"relay.key", "relay.csr", "garbage.pem", "empty.pem"}) {
        const std::string file = (directory / name).string();
        EXPECT_EQ(net::trustedAuthorityProblem(file), file + " holds no certificate in PEM form (-----BEGIN CERTIFICATE-----)");
    }
    const std::string missing = (directory / "missing.pem").string();
    // Only the start is compared, which leaves the wording after the path open.
    EXPECT_TRUE(net::trustedAuthorityProblem(missing).starts_with("cannot read " + missing)) << net::trustedAuthorityProblem(missing);
}

// Only the guest goes through the proxy. The cut therefore leaves the host connected, to see the
// guest go away and to raise an event in the meantime.
TEST_F(TlsConnection, ACutOverTlsEndsInARejoin) {
    // Declared before the devices, so it is destroyed after them.
    test::LossyProxy link(relay->boundPort());
    const std::string throughLink = "wss://localhost:" + link.url().substr(link.url().rfind(':') + 1);
    auto host = device(url("localhost"), trusted(), "Ada");
    auto guest = device(throughLink, trusted(), "Bo");
    ASSERT_TRUE(test::stepUntil({&host->app, &guest->app}, [&] { return host->reports.connected && guest->reports.connected; }));
    host->service().createRoom("ABCD", {2, 300000, 60000});
    ASSERT_TRUE(test::stepUntil({&host->app}, [&] { return host->reports.created == 1; }));
    guest->service().joinRoom("ABCD");
    ASSERT_TRUE(test::stepUntil({&host->app, &guest->app}, [&] { return guest->reports.joined == 1; }));

    link.resetAll();
    ASSERT_TRUE(test::stepUntil({&host->app, &guest->app}, [&] { return !host->reports.away.empty(); }));
    // Raised only after the host has heard that the guest is away, so the guest can get it only by
    // coming back to the room.
    host->service().raiseEvent(3, std::int32_t{9}, net::Receivers::all);
    ASSERT_TRUE(test::stepUntil({&host->app, &guest->app}, [&] { return guest->reports.reconnected == 1 && guest->reports.events.size() == 1; }));
    EXPECT_EQ(std::get<std::int32_t>(guest->reports.events.at(0).content), 9);
}

}  // namespace
