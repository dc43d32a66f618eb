// A relay whose loop falls behind under real load: it refuses new connections and rooms, sheds its slowest
// readers first, keeps the room that plays on, counts all of it in /metrics, and takes everyone again once
// the load has gone.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "tests/relay/FloodClients.h"
#include "tests/relay/HttpProbe.h"
#include "tests/relay/RelayProcess.h"
#include "tests/relay/TestClient.h"

namespace {

namespace wire = net::wire;
using test::RelayProcess;
using test::TestClient;
using namespace std::chrono_literals;

constexpr auto lagging = "pellandry_relay_loop_lagging";
constexpr auto shed = "pellandry_relay_sessions_shed_total";
constexpr auto lagRefusals = "pellandry_relay_limit_refusals_total{limit=\"loop_lag\"}";

double readMetric(std::uint16_t port, const char* series) {
    return test::metricValue(test::httpGet(port, "/metrics").body, series).value_or(-1);
}

// Scrapes /metrics until `holds` is true of `series`, or the time is up; whether it came true.
bool waitForMetric(std::uint16_t port, const char* series, const std::function<bool(double)>& holds,
                   std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!holds(readMetric(port, series))) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// A newcomer is welcomed once the loop is no longer refusing (`gauge` 0). A machine busy with other work
// may put a sanitized loop behind again for a moment right after it recovered, so a refusal then is tried
// again after the gauge says it passed.
bool welcomedOnceTakingAgain(std::uint16_t port, const char* gauge) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (!waitForMetric(port, gauge, [](double value) { return value == 0; }, 30s)) return false;
        TestClient newcomer("After", port);
        newcomer.send(wire::ClientMessage{wire::Hello{"1", "After", 2}});
        const std::string answer = newcomer.expectText(30s);
        const auto decoded = wire::decodeServerMessage(answer);
        const auto* message = std::get_if<wire::ServerMessage>(&decoded);
        if (message && std::holds_alternative<wire::Welcome>(*message)) return true;
        if (answer.find("\"code\":32757") == std::string::npos) {
            ADD_FAILURE() << "a newcomer got " << answer;
            return false;
        }
    }
    return false;
}

void openFilesForConnections() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

TEST(RelayUnderLoad, RefusesAndShedsTheSlowestReadersWhileBehindAndRecovers) {
    openFilesForConnections();
    // One loop: each loop judges its own lag and sheds its own connections, and the rooms and latecomers
    // below must meet the loop that the flood keeps behind (a relay of N loops would need N floods). Nothing
    // refused for how much the loop works: that would keep the flood out before the loop is behind.
    RelayProcess relay({"--threads", "1", "--max-loop-lag-ms", "100", "--max-loop-busy", "100", "--message-rate",
                        "1000000000", "--message-burst", "1000000000",
                        // Slow readers are left for the shedding, not dropped by their queue.
                        "--write-queue", "1000000", "--max-connections-per-address", "100000",
                        "--max-rooms-per-address", "100000", "--idle-timeout-ms", "600000",
                        "--handshake-timeout-ms", "600000"});
    ASSERT_TRUE(relay.started());
    const std::uint16_t port = relay.port();

    // The oldest connections: a room that plays before, through and after the load.
    TestClient ada("Ada", port);
    TestClient bo("Bo", port);
    ada.hello("Ada");
    bo.hello("Bo");
    test::gatherInRoom("KEPT", ada, {&bo});
    // Connections past hello that ask for a room while the loop is behind. A machine busy with other work
    // may make the relay shed deeper than the flood, so there are a few, and each is older than the flood.
    std::vector<std::unique_ptr<TestClient>> latecomers;
    for (int index = 0; index < 4; ++index) {
        latecomers.push_back(std::make_unique<TestClient>("Late" + std::to_string(index), port));
        latecomers.back()->hello("Late");
    }
    const auto openLatecomer = [&]() -> TestClient* {
        for (const auto& client : latecomers) {
            client->poll();
            if (!client->ended()) return client.get();
        }
        return nullptr;
    };

    // Two readers that stop reading, with their socket's buffer small: what is sent to them waits in the
    // relay, and they are the slowest readers there are.
    test::ClientOptions tiny;
    tiny.receiveBufferBytes = 4096;
    TestClient feeder("Feeder", port);
    TestClient slowOne("SlowOne", port, tiny);
    TestClient slowTwo("SlowTwo", port, tiny);
    feeder.hello("Feeder");
    slowOne.hello("SlowOne");
    slowTwo.hello("SlowTwo");
    test::gatherInRoom("SLOW", feeder, {&slowOne, &slowTwo}, test::RoomRules{3});
    // More than the kernel's buffers take (4 MiB at most on Linux), so that the rest waits in the relay.
    const std::string toThem = test::eventTextOfSize(3000, "others");
    for (int event = 0; event < 3000; ++event) feeder.send(toThem);
    ASSERT_EQ(readMetric(port, lagging), 0);
    ASSERT_EQ(readMetric(port, shed), 0);

    // More flooding connections until the loop is behind: how many depends on the machine, so the test
    // waits for the relay to say so, and adds more whenever the relay has caught up meanwhile.
    test::FloodClients flood(port);
    const auto keepBehind = [&] {
        while (flood.added() < 8000) {
            if (waitForMetric(port, lagging, [](double value) { return value == 1; }, 300ms)) return true;
            // No more while many wait to be accepted: a test client behind them would wait too.
            if (flood.pending() < 50) flood.add(100);
        }
        return false;
    };
    ASSERT_TRUE(keepBehind()) << flood.added() << " flooding connections did not make the loop fall behind\n"
                              << test::httpGet(port, "/metrics").body;

    // While the loop is behind a new room is refused, and a new connection at hello (below). The relay may
    // catch up between the reading of /metrics and the request, so each is tried until it met the loop
    // behind. The room first: the connection that asks is older than the flood, but not older than all.
    bool createRefused = false;
    for (int attempt = 0; attempt < 20 && !createRefused; ++attempt) {
        ASSERT_TRUE(keepBehind());
        TestClient* const late = openLatecomer();
        ASSERT_NE(late, nullptr) << "every latecomer was shed";
        late->send(wire::ClientMessage{wire::CreateRoom{"LATE" + std::to_string(attempt), 2, 0, 0}});
        const std::string answer = late->expectText(30s);
        createRefused = answer.find("\"code\":32757") != std::string::npos;
        if (!createRefused) {
            late->send(wire::ClientMessage{wire::LeaveRoom{false}});
            late->expect<wire::Left>();
        }
    }
    EXPECT_TRUE(createRefused);

    // The slowest readers go first, with 1013 when they read again.
    ASSERT_TRUE(waitForMetric(port, shed, [](double value) { return value >= 2; }, 30s)) << relay.log();
    EXPECT_TRUE(relay.waitForLogLine("shedding", test::waitLimit));
    for (TestClient* slow : {&slowOne, &slowTwo}) {
        const int code = slow->readToEnd();
        EXPECT_TRUE(code == 1013 || code == test::noCloseFrame) << slow->name() << " closed with " << code;
    }

    // And a new connection, at hello.
    bool helloRefused = false;
    for (int attempt = 0; attempt < 20 && !helloRefused; ++attempt) {
        ASSERT_TRUE(keepBehind());
        // A loop far behind on a busy machine may take seconds to answer anyone new.
        test::ClientOptions patient;
        patient.connectLimit = 30s;
        TestClient newcomer("Newcomer", port, patient);
        newcomer.send(wire::ClientMessage{wire::Hello{"1", "Newcomer", 2}});
        const std::string answer = newcomer.expectText(30s);
        helloRefused = answer.find("\"code\":32757") != std::string::npos;
        if (helloRefused) {
            EXPECT_EQ(newcomer.expectClose(), 1013);
        }
    }
    EXPECT_TRUE(helloRefused);
    EXPECT_GE(readMetric(port, lagRefusals), 2);

    // The load goes; the relay catches up and takes connections and rooms again.
    flood.stop();
    ASSERT_TRUE(waitForMetric(port, lagging, [](double value) { return value == 0; }, 30s))
        << test::httpGet(port, "/metrics").body;
    EXPECT_TRUE(relay.waitForLogLine("the loop has caught up", test::waitLimit));
    TestClient* const late = openLatecomer();
    ASSERT_NE(late, nullptr) << "every latecomer was shed";
    late->create("LATE");
    EXPECT_TRUE(welcomedOnceTakingAgain(port, lagging));

    // The room that was there first was kept whole.
    ada.send(wire::ClientMessage{wire::SendEvent{3, net::Receivers::others, 7}});
    const auto arrived = bo.expect<wire::EventArrived>();
    EXPECT_EQ(arrived.from, 1);
    const std::string metrics = test::httpGet(port, "/metrics").body;
    EXPECT_GT(test::metricValue(metrics, "pellandry_relay_loop_lag_max_seconds").value_or(0), 0.025) << metrics;
    EXPECT_GE(test::metricValue(metrics, shed).value_or(0), 2);
}

// A loop that works most of the time takes no newcomer, and so never falls behind for them: the room it
// has plays on, and once the work goes newcomers are taken again.
TEST(RelayUnderLoad, TakesNoNewcomerWhileItsLoopWorksNearItsBound) {
    openFilesForConnections();
    // The lag's bound out of reach: on a machine busy with other work the loop may lag as well, and this is
    // about the work alone.
    // One loop, as above: a newcomer must meet the loop that the flood keeps busy.
    RelayProcess relay({"--threads", "1", "--max-loop-busy", "50", "--max-loop-lag-ms", "60000", "--message-rate", "1000000000", "--message-burst", "1000000000",
                        "--max-connections-per-address", "100000", "--max-rooms-per-address", "100000",
                        "--idle-timeout-ms", "600000", "--handshake-timeout-ms", "600000"});
    ASSERT_TRUE(relay.started());
    const std::uint16_t port = relay.port();
    constexpr auto busy = "pellandry_relay_loop_busy";
    constexpr auto busyRefusals = "pellandry_relay_limit_refusals_total{limit=\"loop_busy\"}";
    TestClient ada("Ada", port);
    TestClient bo("Bo", port);
    ada.hello("Ada");
    bo.hello("Bo");
    test::gatherInRoom("KEPT", ada, {&bo});
    TestClient latecomer("Late", port);
    latecomer.hello("Late");

    // Flooding connections until the relay says its loop works past the bound; those that come after it
    // are refused, so the flood stops growing by itself.
    test::FloodClients flood(port);
    const auto keepBusy = [&] {
        while (flood.added() < 8000) {
            if (waitForMetric(port, busy, [](double value) { return value == 1; }, 300ms)) return true;
            if (flood.pending() < 50) flood.add(50);
        }
        return false;
    };
    ASSERT_TRUE(keepBusy()) << flood.added() << " flooding connections did not make the loop busy\n"
                            << test::httpGet(port, "/metrics").body;

    // A new connection at hello, and a new room, each tried until it met the loop busy.
    bool helloRefused = false;
    for (int attempt = 0; attempt < 20 && !helloRefused; ++attempt) {
        ASSERT_TRUE(keepBusy());
        TestClient newcomer("Newcomer", port);
        newcomer.send(wire::ClientMessage{wire::Hello{"1", "Newcomer", 2}});
        helloRefused = newcomer.expectText().find("\"code\":32757") != std::string::npos;
        if (helloRefused) {
            EXPECT_EQ(newcomer.expectClose(), 1013);
        }
    }
    EXPECT_TRUE(helloRefused);
    bool createRefused = false;
    for (int attempt = 0; attempt < 20 && !createRefused; ++attempt) {
        ASSERT_TRUE(keepBusy());
        latecomer.send(wire::ClientMessage{wire::CreateRoom{"LATE" + std::to_string(attempt), 2, 0, 0}});
        createRefused = latecomer.expectText().find("\"code\":32757") != std::string::npos;
        if (!createRefused) {
            latecomer.send(wire::ClientMessage{wire::LeaveRoom{false}});
            latecomer.expect<wire::Left>();
        }
    }
    EXPECT_TRUE(createRefused);
    // Read until answered: a scrape of a loop this busy on a machine this busy may find no answer in time.
    EXPECT_TRUE(waitForMetric(port, busyRefusals, [](double value) { return value >= 2; }, 30s));
    EXPECT_TRUE(relay.waitForLogLine("of the time: new connections and rooms are refused", test::waitLimit));

    // The room that was there plays on; once the flood has gone newcomers are taken again.
    ada.send(wire::ClientMessage{wire::SendEvent{3, net::Receivers::others, 7}});
    EXPECT_EQ(bo.expect<wire::EventArrived>().from, 1);
    flood.stop();
    // The relay reads what the flood left in its sockets before it sees them closed; then only the three
    // players are left.
    ASSERT_TRUE(waitForMetric(port, "pellandry_relay_connections", [](double value) { return value == 3; }, 60s))
        << test::httpGet(port, "/metrics").body;
    ASSERT_TRUE(waitForMetric(port, busy, [](double value) { return value == 0; }, 30s))
        << test::httpGet(port, "/metrics").body;
    EXPECT_TRUE(relay.waitForLogLine("of the time: new connections and rooms are taken again", test::waitLimit));
    latecomer.create("LATE");
    EXPECT_TRUE(welcomedOnceTakingAgain(port, busy));
}

}  // namespace
