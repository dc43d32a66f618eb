// A relay of several event loops: connections accepted by one loop meet in the room another loop holds, the
// rooms spread over the loops, the limits hold over all of them, and a drain waits for every loop's last room.

#include <gtest/gtest.h>
#include <csignal>
#include <sys/wait.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/relay/HttpProbe.h"
#include "tests/relay/RelayProcess.h"
#include "tests/relay/TestClient.h"

namespace {

namespace wire = net::wire;
using test::RelayProcess;
using test::TestClient;
using namespace std::chrono_literals;

double metric(std::uint16_t port, const std::string& series) {
    return test::metricValue(test::httpGet(port, "/metrics").body, series).value_or(-1);
}

// `count` clients past hello, named `name` and their number, each accepted after the one before.
std::vector<std::unique_ptr<TestClient>> helloed(std::uint16_t port, int count, const std::string& name,
                                                 const std::string& nickname) {
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int index = 0; index < count; ++index) {
        clients.push_back(std::make_unique<TestClient>(name + std::to_string(index), port));
        clients.back()->hello(nickname);
    }
    return clients;
}

// A host and a guest for each of `rooms` rooms named `prefix` and its number, seated one table after another,
// so that the loop accepting connections in turn spreads them and their rooms over all the loops.
struct Tables {
    std::vector<std::unique_ptr<TestClient>> hosts;
    std::vector<std::unique_ptr<TestClient>> guests;
};

Tables seatTables(std::uint16_t port, int rooms, const std::string& prefix, test::RoomRules rules = {}) {
    Tables tables;
    for (int index = 0; index < rooms; ++index) {
        tables.hosts.push_back(std::make_unique<TestClient>("host" + std::to_string(index), port));
        tables.guests.push_back(std::make_unique<TestClient>("guest" + std::to_string(index), port));
        tables.hosts.back()->hello("Host");
        tables.guests.back()->hello("Guest");
        test::gatherInRoom(prefix + std::to_string(index), *tables.hosts.back(), {tables.guests.back().get()}, rules);
    }
    return tables;
}

TEST(RelayLoops, ANumberOfLoopsOutOfRangeIsRefusedNamingTheOption) {
    for (const char* threads : {"0", "65", "many"}) {
        SCOPED_TRACE(threads);
        RelayProcess relay({"--threads", threads}, RelayProcess::mayFail);
        EXPECT_FALSE(relay.started());
        const std::optional<int> status = relay.waitForExit(test::waitLimit);
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << *status;
        EXPECT_NE(relay.log().find("--threads"), std::string::npos) << relay.log();
    }
}

// The loop accepting connections in turn, two clients one after the other are on different loops.
TEST(RelayLoops, PlayersAcceptedByDifferentLoopsMeetInTheRoomsLoopAndPlay) {
    RelayProcess relay({"--threads", "2"});
    ASSERT_TRUE(relay.started());
    for (const std::string room : {"MEET0", "MEET1", "MEET2", "MEET3"}) {
        SCOPED_TRACE(room);
        TestClient ada("ada", relay.port());
        TestClient bo("bo", relay.port());
        // The newest protocol, whose events carry their number.
        ada.hello("Ada", "1", 2);
        bo.hello("Bo", "1", 2);
        ada.create(room);
        // The event comes right behind the join, likely in the same read: it must not be lost with the move.
        bo.send(wire::JoinRoom{room});
        bo.send(wire::SendEvent{5, net::Receivers::others, 11});
        const auto joined = bo.expect<wire::Joined>();
        EXPECT_EQ(joined.actor, 2);
        ada.expectMessage(wire::Entered{2, "Bo"});
        const auto fromBo = ada.expect<wire::EventArrived>();
        EXPECT_EQ(fromBo.from, 2);
        EXPECT_EQ(fromBo.code, 5);
        ada.send(wire::SendEvent{6, net::Receivers::all, 12});
        EXPECT_EQ(ada.expect<wire::EventArrived>().seq, 2);
        EXPECT_EQ(bo.expect<wire::EventArrived>().seq, 2);
        // A rejoin after a cut comes in on yet another connection, on whichever loop.
        const std::string token = bo.token();
        bo.close();
        ada.expect<wire::MemberLeft>();
        TestClient again("bo again", relay.port());
        again.hello("Bo", "1", 2);
        again.rejoin(room, token);
        ada.expectMessage(wire::Entered{2, "Bo"});
    }
    EXPECT_GE(metric(relay.port(), "pellandry_relay_connections_moved_total"), 2);
    EXPECT_EQ(metric(relay.port(), "pellandry_relay_loops"), 2);
}

TEST(RelayLoops, ManyRoomsSpreadOverTheLoopsAndEachPlaysApart) {
    RelayProcess relay({"--threads", "4"});
    ASSERT_TRUE(relay.started());
    constexpr int rooms = 24;
    auto [hosts, guests] = seatTables(relay.port(), rooms, "SPREAD");
    for (int index = 0; index < rooms; ++index) hosts[index]->send(wire::SendEvent{1, net::Receivers::others, index});
    for (int index = 0; index < rooms; ++index) {
        const auto event = guests[index]->expect<wire::EventArrived>();
        EXPECT_EQ(event.data, net::EventPayload{index}) << "an event went to another room";
    }
    const std::string page = test::httpGet(relay.port(), "/metrics").body;
    EXPECT_EQ(test::metricValue(page, "pellandry_relay_rooms"), rooms) << page;
    EXPECT_EQ(test::metricValue(page, "pellandry_relay_connections"), 2 * rooms) << page;
    int loopsWithRooms = 0;
    double total = 0;
    for (int loop = 0; loop < 4; ++loop) {
        const double held =
            test::metricValue(page, "pellandry_relay_loop_rooms{loop=\"" + std::to_string(loop) + "\"}").value_or(0);
        total += held;
        if (held > 0) ++loopsWithRooms;
    }
    EXPECT_EQ(total, rooms);
    EXPECT_GE(loopsWithRooms, 3) << page;
}

// Each limit is met by connections that the relay accepted on different loops, and rooms on different loops.
TEST(RelayLoops, TheRelaysLimitsHoldOverAllItsLoops) {
    {
        SCOPED_TRACE("connections");
        RelayProcess relay({"--threads", "4", "--max-connections", "3"});
        ASSERT_TRUE(relay.started());
        const auto clients = helloed(relay.port(), 3, "in", "In");
        TestClient fourth("fourth", relay.port());
        fourth.send(wire::Hello{.version = "1", .nickname = "Fourth"});
        fourth.expectError("hello", wire::errorAtCapacity);
        EXPECT_EQ(fourth.expectClose(), 1013);
    }
    const struct {
        const char* limit;
        std::vector<std::string> options;
        const char* says;
    } roomLimits[] = {
        {"rooms", {"--max-rooms", "3"}, "all the rooms"},
        {"rooms_per_address", {"--max-rooms-per-address", "3"}, "this address made 3 rooms"},
    };
    for (const auto& limit : roomLimits) {
        SCOPED_TRACE(limit.limit);
        std::vector<std::string> options{"--threads", "4"};
        options.insert(options.end(), limit.options.begin(), limit.options.end());
        RelayProcess relay(options);
        ASSERT_TRUE(relay.started());
        const auto makers = helloed(relay.port(), 4, "maker", "Maker");
        // Each room goes as soon as its maker leaves it.
        for (int index = 0; index < 3; ++index) makers[index]->create("LIMIT" + std::to_string(index), 2, 0, 0);
        makers[3]->send(wire::CreateRoom{"LIMIT3", 2, 0, 0});
        const wire::Error error = makers[3]->expect<wire::Error>();
        EXPECT_EQ(error.code, wire::errorAtCapacity);
        EXPECT_NE(error.message.find(limit.says), std::string::npos) << error.message;
        EXPECT_EQ(metric(relay.port(), std::string("pellandry_relay_limit_refusals_total{limit=\"") + limit.limit + "\"}"), 1);
        // A room that ends gives its place back, whichever loop held it.
        makers[0]->send(wire::LeaveRoom{false});
        makers[0]->expect<wire::Left>();
        EXPECT_EQ(test::waitForMetric(relay.port(), "pellandry_relay_rooms", 2, test::waitLimit), 2);
        makers[3]->create("LIMIT3", 2, 0, 0);
    }
    {
        SCOPED_TRACE("failed joins");
        RelayProcess relay({"--threads", "4", "--join-failures-per-minute", "3"});
        ASSERT_TRUE(relay.started());
        const auto guessers = helloed(relay.port(), 4, "guesser", "Guesser");
        for (int index = 0; index < 3; ++index) {
            guessers[index]->send(wire::JoinRoom{"NONE" + std::to_string(index)});
            guessers[index]->expectError("join", wire::errorNoSuchRoom);
        }
        guessers[3]->send(wire::JoinRoom{"NONE3"});
        guessers[3]->expectError("join", wire::errorTooManyFailedJoins);
    }
}

TEST(RelayLoops, ADrainEndsOnlyWithTheLastRoomOfEveryLoop) {
    RelayProcess relay({"--threads", "4"});
    ASSERT_TRUE(relay.started());
    constexpr int rooms = 8;
    // Gone as soon as both have left.
    auto [hosts, guests] = seatTables(relay.port(), rooms, "DRAIN", test::RoomRules{2, 0, 0});
    relay.signal(SIGUSR1);
    ASSERT_TRUE(relay.waitForLogLine("draining", test::waitLimit));
    TestClient late("late", relay.port());
    late.hello("Late");
    late.send(wire::CreateRoom{"DRAINLATE", 2, 0, 0});
    late.expectError("create", wire::errorAtCapacity);
    for (int index = 0; index < rooms; ++index) {
        SCOPED_TRACE("room " + std::to_string(index));
        // Every room left plays on, whichever loop it is on.
        hosts[index]->send(wire::SendEvent{2, net::Receivers::others, index});
        EXPECT_EQ(guests[index]->expect<wire::EventArrived>().data, net::EventPayload{index});
        EXPECT_EQ(relay.waitForExit(0ms), std::nullopt) << "the relay ended with rooms left";
        guests[index]->send(wire::LeaveRoom{false});
        guests[index]->expect<wire::Left>();
        hosts[index]->expect<wire::MemberLeft>();
        hosts[index]->send(wire::LeaveRoom{false});
        hosts[index]->expect<wire::Left>();
    }
    const std::optional<int> status = relay.waitForExit(10s);
    ASSERT_TRUE(status) << "the drained relay did not exit";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    const auto lines = relay.logLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("drained: the last room") != std::string::npos; }),
              1);
}

}  // namespace
