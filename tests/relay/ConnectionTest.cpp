// The relay as a server: what it says on standard error, its HTTP pages, and how it ends connections that
// are slow, silent, late with hello or too talkative, and all of them when it is told to stop.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

#include "tests/relay/HttpProbe.h"
#include "tests/relay/RelayProcess.h"
#include "tests/relay/TestClient.h"

namespace {

namespace wire = net::wire;
using test::RelayProcess;
using test::TestClient;
using test::describeMembers;
using namespace std::chrono_literals;

// Runs the program through a shell, which is why its path is quoted against spaces and standard
// error is merged into the pipe. An option added to the relay is checked here once its name joins
// the list.
TEST(RelayCommandLine, HelpNamesEveryOption) {
    const std::string command = std::string("'") + PELLANDRY_RELAY_PATH + "' --help 2>&1";
    FILE* const output = popen(command.c_str(), "r");
    ASSERT_NE(output, nullptr);
    std::string help;
    char chunk[4096];
    // Reads until the pipe ends, before pclose, so that the program can write all its help and
    // exit by itself. The chunk has no terminating zero, hence the explicit count.
    for (std::size_t count; (count = std::fread(chunk, 1, sizeof chunk, output)) > 0;) help.append(chunk, count);
    const int status = pclose(output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << help;
    for (const char* option :
         {"--listen", "--max-connections", "--max-rooms", "--ping-interval-ms", "--idle-timeout-ms",
          "--handshake-timeout-ms", "--max-player-ttl-ms", "--max-empty-room-ttl-ms", "--join-failures-per-minute",
          "--message-rate", "--message-burst", "--write-queue", "--max-connections-per-address",
          "--max-rooms-per-connection", "--max-rooms-per-address", "--max-unjoined-room-ttl-ms", "--web-root",
          "--directory-liveness-ms", "--directory-heartbeat-ms", "--threads"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option << " is not in\n" << help;
    }
    EXPECT_NE(help.find("a connection not heard from for this long is dropped"), std::string::npos) << help;
}

// Past its open-file limit the relay could not even answer a connection with "full": its connection limit
// must fit in the descriptors it has.
// A heartbeat that could be late twice within the liveness would make a living relay dead now and then; one
// too short or too long is a typing slip more likely than a wish.
TEST(RelayCommandLine, RefusesDirectoryTimesThatWouldMakeALivingRelayDead) {
    struct Case {
        std::vector<std::string> options;
        const char* said;
    };
    // The first row fails because 3 × 700 = 2100 exceeds 2000. The second gives no liveness, so it
    // rests on the default being under 3000 ms. In the last, 49 is well within a third of 600, so
    // the heartbeat is refused for its own size and the message must name that option.
    const Case refused[] = {
        {{"--directory-liveness-ms", "2000", "--directory-heartbeat-ms", "700"}, "at most a third of its liveness"},
        {{"--directory-heartbeat-ms", "1000"}, "at most a third of its liveness"},
        {{"--directory-liveness-ms", "299"}, "--directory-liveness-ms"},
        {{"--directory-liveness-ms", "60001"}, "--directory-liveness-ms"},
        {{"--directory-liveness-ms", "600", "--directory-heartbeat-ms", "49"}, "--directory-heartbeat-ms"},
    };
    for (const Case& c : refused) {
        RelayProcess relay(c.options, RelayProcess::mayFail);
        EXPECT_FALSE(relay.started()) << c.options.back();
        EXPECT_TRUE(relay.waitForLogLine(c.said, test::waitLimit)) << relay.log();
    }
    // The exact edge is accepted: 3 × 200 = 600.
    RelayProcess fitting({"--directory-liveness-ms", "600", "--directory-heartbeat-ms", "200"});
    EXPECT_TRUE(fitting.started());
}

// Asks for as many connections as the hard limit allows descriptors. That cannot fit, since the
// relay's standard streams and listening socket need descriptors too, so it must start with a
// lower limit and say so. Where the hard limit is infinite or above ten million the test is
// skipped.
TEST(RelayCommandLine, LowersTheConnectionLimitToWhatItsOpenFilesHold) {
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > 10000000) GTEST_SKIP() << "no open-file limit to meet";
    const std::string asked = std::to_string(limit.rlim_max);
    RelayProcess relay({"--max-connections", asked});
    ASSERT_TRUE(relay.started());
    EXPECT_TRUE(relay.waitForLogLine("--max-connections lowered from " + asked, test::waitLimit)) << relay.log();
}

TEST(RelayCommandLine, RaisesTheOpenFileLimitToTheHardLimit) {
    // The relay inherits a soft limit below the hard one, so that raising it shows.
    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &original), 0);
    // With a hard limit of 256 or less, the lowered soft limit would leave no gap for the relay to
    // close.
    ASSERT_GT(original.rlim_max, 256u);
    rlimit lowered = original;
    lowered.rlim_cur = 256;
    // Resource limits are inherited through fork and exec, so the test lowers its own for as long
    // as it takes to start the relay. It is put back before the next assertion, which could return
    // early and leave later tests with 256 descriptors.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    RelayProcess relay;
    setrlimit(RLIMIT_NOFILE, &original);
    ASSERT_TRUE(relay.started());
    std::ifstream limits("/proc/" + std::to_string(relay.pid()) + "/limits");
    for (std::string line; std::getline(limits, line);) {
        if (!line.starts_with("Max open files")) continue;
        // The label itself contains spaces, so it is cut off before the columns are split at white
        // space; the soft limit comes first, then the hard one. They are compared as text, which
        // also works for "unlimited".
        std::istringstream fields(line.substr(std::string("Max open files").size()));
        std::string soft;
        std::string hard;
        fields >> soft >> hard;
        EXPECT_EQ(soft, hard) << line;
        return;
    }
    ADD_FAILURE() << "no open-file limit in /proc/" << relay.pid() << "/limits";
}

// The nickname holds a quotation mark, so a line that logged it raw would differ from one that
// logged it JSON-escaped. The token is sent back in a rejoin that fails, because a refused request
// is a likely thing to be logged whole.
TEST(RelayLog, OneListeningLineThenTimestampedLinesWithoutSecrets) {
    RelayProcess relay;
    ASSERT_TRUE(relay.started());
    std::string token;
    {
        TestClient ada("ada", relay.port());
        token = ada.hello(R"(Q"uote)").token;
        ada.create("ABCD", 2, 0, 0);
        ada.send(wire::RejoinRoom{.room = "ABCD", .token = token});
        ada.expect<wire::Error>();
        ada.close();
    }
    // The log is read after the closing line has appeared, so the checks below cover the
    // connection's whole life.
    EXPECT_TRUE(relay.waitForLogLine("closed", test::waitLimit)) << relay.log();

    const std::vector<std::string> lines = relay.logLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "pellandry-relay listening on 127.0.0.1:" + std::to_string(relay.port()));
    const std::regex timestamped(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \S.*)");
    bool opened = false;
    // Starts at 1 because the listening line, checked above, carries no timestamp.
    for (std::size_t index = 1; index < lines.size(); ++index) {
        const std::string& line = lines[index];
        EXPECT_TRUE(std::regex_match(line, timestamped)) << line;
        EXPECT_EQ(line.find(token), std::string::npos) << "a token in the log: " << line;
        EXPECT_EQ(line.find(R"(Q"uote)"), std::string::npos) << "a nickname in the log, not JSON-escaped: " << line;
        opened = opened || line.find("opened from 127.0.0.1:") != std::string::npos;
    }
    EXPECT_TRUE(opened) << relay.log();
}

TEST(RelayHttp, ServesHealthAndMetricsAndNothingElse) {
    RelayProcess relay;
    ASSERT_TRUE(relay.started());
    const test::HttpResponse health = test::httpGet(relay.port(), "/healthz");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.body, "ok\n");

    const test::HttpResponse metrics = test::httpGet(relay.port(), "/metrics");
    EXPECT_EQ(metrics.status, 200);
    EXPECT_EQ(metrics.contentType, "text/plain; version=0.0.4");
    EXPECT_EQ(test::metricValue(metrics.body, "pellandry_relay_rooms"), 0) << metrics.body;

    EXPECT_EQ(test::httpGet(relay.port(), "/").status, 404);
    EXPECT_EQ(test::httpGet(relay.port(), "/favicon.ico").status, 404);
    EXPECT_EQ(test::httpGet(relay.port(), "/lobby", {.webSocketUpgrade = true}).status, 404);
    // A request padded with 9 KiB must not be served; how it is turned down is left open. The
    // plain request after it shows that the relay still answers others.
    EXPECT_NE(test::httpGet(relay.port(), "/healthz", {.paddingBytes = 9 * 1024}).status, 200);
    EXPECT_EQ(test::httpGet(relay.port(), "/healthz").status, 200);
}

// Each request is answered before the next step, so the counters have settled when the page is
// fetched. The page is fetched once and all series are read from that copy, which keeps the
// numbers consistent with each other.
TEST(RelayMetrics, CountConnectionsRoomsMessagesAndErrors) {
    RelayProcess relay;
    ASSERT_TRUE(relay.started());
    TestClient ada("ada", relay.port());
    auto bo = std::make_unique<TestClient>("bo", relay.port());
    ada.hello("Ada");
    ada.create("ABCD");
    ada.send(wire::SendEvent{.code = 3, .to = net::Receivers::all, .data = 1});
    ada.expect<wire::EventArrived>();
    ada.send(R"({"op":"dance"})");
    ada.expect<wire::Error>();
    bo->hello("Bo");
    bo->send(wire::JoinRoom{.room = "NOPE"});
    bo->expectError("join", wire::errorNoSuchRoom);

    const std::string page = test::httpGet(relay.port(), "/metrics").body;
    const auto value = [&](std::string_view series) { return test::metricValue(page, series); };
    EXPECT_EQ(value("pellandry_relay_connections"), 2) << page;
    // At least 2, not exactly: the connection that fetches the page may be counted as well. The
    // same goes for the accepted total below.
    EXPECT_GE(value("pellandry_relay_connections_open").value_or(0), 2) << page;
    EXPECT_EQ(value("pellandry_relay_rooms"), 1) << page;
    EXPECT_GE(value("pellandry_relay_connections_accepted_total").value_or(0), 2) << page;
    // Ada sends hello, create, an event and the unknown operation, and Bo sends hello and join: 4
    // + 2 = 6. Each gets one answer, Ada's event coming back to her as its own, so 6 go out too.
    // Another message in the steps above changes these numbers.
    EXPECT_EQ(value("pellandry_relay_messages_in_total"), 6) << page;
    EXPECT_EQ(value("pellandry_relay_messages_out_total"), 6) << page;
    EXPECT_EQ(value(R"(pellandry_relay_errors_total{code="-2"})"), 1) << page;
    EXPECT_EQ(value(R"(pellandry_relay_errors_total{code="32758"})"), 1) << page;
    EXPECT_EQ(value("pellandry_relay_slow_readers_dropped_total"), 0) << page;
    EXPECT_GT(value("process_resident_memory_bytes").value_or(0), 0) << page;

    bo.reset();
    // The relay learns of the closed connection a little later, so the gauge is waited for rather
    // than read once.
    EXPECT_EQ(test::waitForMetric(relay.port(), "pellandry_relay_connections", 1, test::waitLimit), 1);
}

TEST(RelaySlowReader, IsDroppedWhileTheRoomGoesOn) {
    // The rate limits are set above the 50000 events the loop may send; otherwise Ada could be
    // closed for talking too much before the slow reader is dropped.
    RelayProcess relay({"--message-rate", "100000", "--message-burst", "100000"});
    ASSERT_TRUE(relay.started());
    TestClient ada("ada", relay.port());
    // A small receive buffer lets less pile up on the client's side, so the backlog reaches the
    // relay's queue sooner.
    TestClient slow("slow", relay.port(), {.receiveBufferBytes = 4096});
    TestClient cy("cy", relay.port());
    ada.hello("Ada");
    slow.hello("Slow");
    cy.hello("Cy");
    test::gatherInRoom("ABCD", ada, {&slow}, {.maxPlayers = 3});

    // From here on `slow` reads nothing: the relay's queue for it fills.
    const std::string event = test::eventTextOfSize(4000, "others");
    // The events go to the others, so Ada hears none of them herself, and the first thing to
    // arrive for her ends the loop. The cap, 50000 events of about 4000 bytes or some 200 MB,
    // keeps a relay that drops nobody from holding the test forever.
    for (int sent = 0; sent < 50000 && ada.poll() == 0; ++sent) ada.send(event);
    ada.expectMessage(wire::MemberLeft{.actor = 2, .inactive = true});
    // Ada's events still on their way to the relay reach nobody; one to herself shows they are all through.
    // Megabytes of them may still wait in the sockets' buffers, as many as the relay read before the drop,
    // so the relay may take as long again to reach it.
    ada.send(wire::SendEvent{.code = 3, .to = net::Receivers::all, .data = 1});
    ada.expectMessage(wire::EventArrived{.code = 3, .from = 1, .data = 1}, 60s);
    EXPECT_EQ(test::waitForMetric(relay.port(), "pellandry_relay_slow_readers_dropped_total", 1, test::waitLimit), 1);
    EXPECT_TRUE(relay.waitForLogLine("slow reader", test::waitLimit)) << relay.log();

    const wire::Joined joined = cy.join("ABCD");
    // The dropped member is inactive, not gone: it keeps actor number 2 and its place, so Cy
    // becomes 3 and the room needs its maximum of 3 players.
    EXPECT_EQ(describeMembers(joined.members), "1:Ada 2:Slow(inactive) 3:Cy");
    ada.expectMessage(wire::Entered{.actor = 3, .nickname = "Cy"});
    ada.send(wire::SendEvent{.code = 3, .to = net::Receivers::all, .data = 5});
    ada.expectMessage(wire::EventArrived{.code = 3, .from = 1, .data = 5});
    cy.expectMessage(wire::EventArrived{.code = 3, .from = 1, .data = 5});
    // Reads what was still buffered up to the end of the connection, which shows that the relay
    // really closed it.
    slow.readToEnd();
}

TEST(RelayHeartbeat, ASilentConnectionIsDroppedAndOneThatAnswersPingsStays) {
    // Five ping intervals fit into the idle time-out, so a client that answers has several chances
    // to be heard before it is dropped.
    RelayProcess relay({"--ping-interval-ms", "100", "--idle-timeout-ms", "500"});
    ASSERT_TRUE(relay.started());
    TestClient ada("ada", relay.port());
    TestClient silent("silent", relay.port());
    ada.hello("Ada");
    silent.hello("Silent");
    test::gatherInRoom("ABCD", ada, {&silent});

    // `silent` is never waited on again, so it answers no ping; `ada` answers while it waits.
    ada.expectMessage(wire::MemberLeft{.actor = 2, .inactive = true});
    // Two full idle time-outs in which Ada sends nothing of her own: her answers to pings are what
    // keeps her connected. The event after it proves that she still is.
    ada.expectNothing(1000ms);
    ada.send(wire::SendEvent{.code = 3, .to = net::Receivers::all, .data = 5});
    ada.expectMessage(wire::EventArrived{.code = 3, .from = 1, .data = 5});
    silent.readToEnd();
}

// Covers two ways of being late: a bare TCP connection that sends no request, and one that
// upgrades to WebSocket but sends no hello. The talker says hello before either is waited for, so
// its own time-out cannot run out during those waits.
TEST(RelayHandshake, AConnectionWithoutHelloInTimeIsClosed) {
    RelayProcess relay({"--handshake-timeout-ms", "300"});
    ASSERT_TRUE(relay.started());
    TestClient talker("says hello", relay.port());
    TestClient mute("upgrades, then says nothing", relay.port());
    talker.hello("Tal");

    EXPECT_TRUE(test::silentConnectionEndsWithin(relay.port(), test::waitLimit)) << "a TCP connection without a request";
    mute.readToEnd();
    // Long past the handshake time-out, the one that said hello is served.
    talker.create("ABCD");
}

TEST(RelayMessageRate, TooManyMessagesCloseTheConnection) {
    // A burst of 5 refilled at one a second: ten messages sent at once overrun it, even if a slow
    // run earns one or two more.
    RelayProcess relay({"--message-rate", "1", "--message-burst", "5"});
    ASSERT_TRUE(relay.started());
    TestClient ada("ada", relay.port());
    TestClient bo("bo", relay.port());
    ada.hello("Ada");
    bo.hello("Bo");
    // The relay may close the connection partway through the ten, so a send that fails here is no
    // error of the test.
    for (int count = 0; count < 10; ++count) ada.trySend(wire::encode(wire::SetNickname{.nickname = "Ada"}));
    // 1008 is the WebSocket close code for a policy violation.
    EXPECT_EQ(ada.expectClose(), 1008);
    // Bo connects from the same machine and is still served: the allowance belongs to the
    // connection. His hello and create stay within the burst of 5.
    bo.create("ABCD");
}

// Gives the suffix of each parameterized test's name. GoogleTest wants these unique and without
// punctuation, so a further signal needs its own branch here; two that both became "Other" would
// clash.
const char* signalName(int number) { return number == SIGTERM ? "Sigterm" : number == SIGINT ? "Sigint" : "Other"; }

class RelayShutdown : public ::testing::TestWithParam<int> {};

// The connections stand in different states when the signal comes: two share a room, one is alone
// in another, and one has not said hello. Each must be closed with 1001, the WebSocket code for an
// endpoint going away.
TEST_P(RelayShutdown, ClosesEveryConnectionWith1001AndExits0WithinTwoSeconds) {
    RelayProcess relay;
    ASSERT_TRUE(relay.started());
    TestClient ada("ada", relay.port());
    TestClient bo("bo", relay.port());
    TestClient cy("cy", relay.port());
    TestClient mute("no hello yet", relay.port());
    ada.hello("Ada");
    bo.hello("Bo");
    cy.hello("Cy");
    ada.create("ABCD");
    bo.join("ABCD");
    cy.create("WXYZ");

    // Taken before the signal, so that the closes and the exit share one allowance of two seconds.
    // If reading the four closes takes 500 ms, 1500 ms are left for the process to end.
    const auto signalled = std::chrono::steady_clock::now();
    relay.signal(GetParam());
    // A member may hear of another's departure on the way out; the close is what counts.
    for (TestClient* client : {&ada, &bo, &cy, &mute}) EXPECT_EQ(client->readToEnd(), 1001) << client->name();
    const auto elapsed = std::chrono::steady_clock::now() - signalled;
    const std::optional<int> status =
        relay.waitForExit(std::chrono::duration_cast<std::chrono::milliseconds>(2s - elapsed));
    ASSERT_TRUE(status.has_value()) << "still running two seconds after the signal\n" << relay.log();
    // A process killed by the signal's default action fails WIFEXITED, so this passes only if the
    // relay handles the signal and exits by itself.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status << "\n" << relay.log();
}

// Each signal becomes a test of its own with a fresh relay, named after the signal instead of its
// index.
INSTANTIATE_TEST_SUITE_P(Signals, RelayShutdown, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) { return signalName(info.param); });

}  // namespace
