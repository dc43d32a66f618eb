// pellandry-cli online where it stops before any match: what the relay would refuse and a file of
// authorities that cannot serve are refused at start, and a failed connection says why.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/CliRunner.h"

namespace {

using test::CliRun;
using test::runCli;

// A loopback port that nothing listens on: bound for a moment, then let go.
unsigned short closedPort() {
    // The port in the address stays 0, which lets the system pick a free one; getsockname then
    // tells which. As listen is not called, a later connection to that port is refused at once
    // instead of waiting for a timeout.
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        ADD_FAILURE() << "cannot bind a loopback port";
    ::close(socket);
    return ntohs(address.sin_port);
}

TEST(CliOnline, ANameOrAnAuthorityFileThatCannotServeIsRefusedAtStart) {
    const std::filesystem::path notPem = std::filesystem::path(::testing::TempDir()) / ("not-pem-" + std::to_string(::getpid()));
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // the tool reads it.
    std::ofstream(notPem) << "not a certificate\n";
    const std::string server = "--server ws://127.0.0.1:" + std::to_string(closedPort()) + " --create";
    const struct {
        std::string arguments;
        std::string message;
    } cases[] = {
        {server + " --name " + std::string(33, 'a'),
         "--name: a player name is 0 to 32 characters of UTF-8, without control characters"},
        {server + " --name Ada --tls-ca " + notPem.string(),
         "--tls-ca: " + notPem.string() + " holds no certificate in PEM form (-----BEGIN CERTIFICATE-----)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const CliRun run = runCli("online " + c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // The exit code shows how far the run got: 33 characters end in 2, a usage error, while 32
    // pass the check and reach the closed port, which gives 1.
    EXPECT_EQ(runCli("online " + server + " --name " + std::string(32, 'a')).status, 1) << "32 characters are a name";
    std::filesystem::remove(notPem);
}

TEST(CliOnline, AServerThatDoesNotAnswerIsNamedInTheError) {
    const std::string port = std::to_string(closedPort());
    const CliRun run = runCli("online --server ws://127.0.0.1:" + port + " --create --name Ada");
    EXPECT_EQ(run.status, 1);
    // The whole of stderr is compared, so the message must carry the address and port that were
    // tried and nothing else may be printed.
    EXPECT_EQ(run.err, "pellandry-cli online: Unable to connect to server. Verify internet is available. (nothing "
                       "answers at 127.0.0.1:" + port + ")\n");
}

}  // namespace
