// Several relays and one room directory in a redis-server of the test's own: a room made on one relay is
// found through the other (redirect), names are unique across them, a relay that dies leaves the directory
// within the expiry and holds nothing within seconds, a Redis that lost its data never lets two relays hold
// one name, a Redis that stops answering is given up within the liveness, and a draining relay sends new
// rooms elsewhere and exits after its last room.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <stdexcept>
#include <string>

#include "tests/relay/HttpProbe.h"
#include "tests/relay/RedisProcess.h"
#include "tests/relay/RelayProcess.h"
#include "tests/relay/TestClient.h"

namespace {

namespace wire = net::wire;
using namespace std::chrono_literals;
using test::RedisProcess;
using test::RelayProcess;
using test::TestClient;

constexpr std::chrono::milliseconds expiry{1500};
const std::string roomKey = "pellandry:room:1:ABCD";

class SharedRooms : public testing::Test {
protected:
    void SetUp() override {
        if (!RedisProcess::available()) GTEST_SKIP() << "no redis-server (scripts/install-deps installs it)";
        redis = std::make_unique<RedisProcess>();
        ASSERT_TRUE(redis->started());
        // A directory in use: a new one holds creates back for a few seconds, as it cannot tell itself from one
        // that lost its data while relays still held rooms.
        redis->set("pellandry:directory", "1");
        a = startRelay(portA);
        b = startRelay(portB);
        ASSERT_TRUE(a->started() && b->started());
    }

    std::unique_ptr<RelayProcess> startRelay(std::uint16_t& port, const std::vector<std::string>& more = {}) {
        auto relay = RelayProcess::onFreePort([&](std::uint16_t free) {
            std::vector<std::string> options{"--listen", "127.0.0.1:" + std::to_string(free), "--redis", redis->url(),
                                             "--public-url", urlOf(free), "--directory-expiry-ms",
                                             std::to_string(relayExpiry.count())};
            options.insert(options.end(), more.begin(), more.end());
            return options;
        });
        port = relay->port();
        EXPECT_TRUE(relay->waitForLogLine("redis: connected", 5s)) << relay->log();
        return relay;
    }

    static std::string urlOf(std::uint16_t port) { return "ws://127.0.0.1:" + std::to_string(port); }

    // Polls the directory until the key is gone; how long that took, or nothing if it stayed.
    std::optional<std::chrono::milliseconds> goneWithin(const std::string& key, std::chrono::milliseconds limit) {
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < limit) {
            if (!redis->get(key)) return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            std::this_thread::sleep_for(20ms);
        }
        return std::nullopt;
    }

    // The next message of a client, which must be one the relay sends.
    static wire::ServerMessage next(TestClient& client) {
        const auto decoded = wire::decodeServerMessage(client.expectText());
        if (const auto* message = std::get_if<wire::ServerMessage>(&decoded)) return *message;
        ADD_FAILURE() << client.name() << ": " << std::get<wire::DecodeFailure>(decoded).message;
        return wire::Left{};
    }

    // Whether the relay has said it is connected to Redis a second time, within the time.
    static bool connectedTwice(const RelayProcess& relay, std::chrono::milliseconds limit) {
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < limit) {
            const auto lines = relay.logLines();
            if (std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
                    return line.find("redis: connected") != std::string::npos;
                }) >= 2)
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    std::chrono::milliseconds relayExpiry = expiry;
    std::unique_ptr<RedisProcess> redis;
    std::unique_ptr<RelayProcess> a;
    std::unique_ptr<RelayProcess> b;
    std::uint16_t portA = 0;
    std::uint16_t portB = 0;
};

TEST_F(SharedRooms, ARoomMadeOnOneRelayIsFoundThroughTheOther) {
    TestClient ada("ada", portA);
    ada.hello("Ada", "1", 2);
    ada.create("ABCD", 2, 60000, 0);
    EXPECT_EQ(redis->get(roomKey), urlOf(portA));

    // Through B: redirected to A, where the join and the whole exchange happen.
    TestClient boOnB("bo on B", portB);
    boOnB.hello("Bo", "1", 2);
    boOnB.send(wire::JoinRoom{"ABCD"});
    boOnB.expectMessage(wire::Redirect{"join", "ABCD", urlOf(portA)});
    TestClient bo("bo", portA);
    bo.hello("Bo", "1", 2);
    EXPECT_EQ(bo.join("ABCD").actor, 2);
    ada.expect<wire::Entered>();
    ada.send(wire::SendEvent{2, net::Receivers::all, std::int32_t{1}});
    ada.send(wire::SendEvent{1, net::Receivers::all, std::vector<std::string>{"SA", "H10"}});
    bo.send(wire::SendEvent{3, net::Receivers::all, std::int32_t{12}});
    for (TestClient* client : {&ada, &bo})
        for (std::int64_t seq = 1; seq <= 3; ++seq) EXPECT_EQ(client->expect<wire::EventArrived>().seq, seq);

    // The name is taken on B too; a version 1 client is told where the room is, in an error it knows.
    TestClient cy("cy", portB);
    cy.hello("Cy", "1", 2);
    cy.send(wire::CreateRoom{"ABCD", 2, 0, 0});
    cy.expectError("create", wire::errorRoomExists);
    TestClient old("old", portB);
    old.hello("Old");
    old.send(wire::JoinRoom{"ABCD"});
    const auto error = old.expect<wire::Error>();
    EXPECT_EQ(error.code, wire::errorNoSuchRoom);
    EXPECT_NE(error.message.find(urlOf(portA)), std::string::npos) << error.message;

    // A rejoin through B is redirected as well, and the replay comes from A.
    const std::string token = bo.token();
    bo.close();
    ada.expect<wire::MemberLeft>();
    ada.send(wire::SendEvent{4, net::Receivers::others, std::int32_t{5}});
    TestClient backOnB("bo back on B", portB);
    backOnB.hello("Bo", "1", 2);
    backOnB.send(wire::RejoinRoom{"ABCD", token, 3});
    backOnB.expectMessage(wire::Redirect{"rejoin", "ABCD", urlOf(portA)});
    TestClient back("bo back", portA);
    back.hello("Bo", "1", 2);
    back.send(wire::RejoinRoom{"ABCD", token, 3});
    EXPECT_EQ(back.expect<wire::Joined>().events->replayed, 1);
    EXPECT_EQ(back.expect<wire::EventArrived>().seq, 4);
    ada.expect<wire::Entered>();

    // The room ends when both leave, and its name leaves the directory with it.
    back.send(wire::LeaveRoom{false});
    back.expect<wire::Left>();
    ada.expect<wire::MemberLeft>();
    ada.send(wire::LeaveRoom{false});
    ada.expect<wire::Left>();
    EXPECT_TRUE(goneWithin(roomKey, 2s));
}

TEST_F(SharedRooms, ADeadRelaysRoomsLeaveTheDirectoryWithinTheExpiryAndTheOtherTakesNewOnes) {
    {
        TestClient ada("ada", portA);
        ada.hello("Ada", "1", 2);
        ada.create("ABCD", 2, 60000, 60000);
        EXPECT_EQ(redis->get(roomKey), urlOf(portA));
        // Refreshed while the room lives: still there after more than one expiry.
        std::this_thread::sleep_for(expiry + 500ms);
        EXPECT_EQ(redis->get(roomKey), urlOf(portA));
        a->signal(SIGKILL);
        ASSERT_TRUE(a->waitForExit(2s));
    }
    const auto gone = goneWithin(roomKey, expiry + 1s);
    ASSERT_TRUE(gone) << "the dead relay's room stayed in the directory";
    EXPECT_LE(*gone, expiry + 100ms);

    TestClient ada("ada", portB);
    ada.hello("Ada", "1", 2);
    ada.create("ABCD", 2, 60000, 0);
    EXPECT_EQ(redis->get(roomKey), urlOf(portB));
    TestClient bo("bo", portB);
    bo.hello("Bo", "1", 2);
    bo.join("ABCD");
    ada.expect<wire::Entered>();
    bo.send(wire::SendEvent{2, net::Receivers::all, std::int32_t{2}});
    EXPECT_EQ(ada.expect<wire::EventArrived>().from, 2);
    EXPECT_EQ(bo.expect<wire::EventArrived>().seq, 1);
}

// With the expiry relays run with, a dead relay's keys stay long after it: what it holds must not.
class SharedRoomsAsDeployed : public SharedRooms {
protected:
    SharedRoomsAsDeployed() { relayExpiry = 15s; }
};

// Within its liveness a dead relay's rooms are held by nobody, though their keys remain: the relay that lives
// then takes a room on from its stored state at the next join, instead of sending it to the dead one.
TEST_F(SharedRoomsAsDeployed, ADeadRelaysRoomIsTakenOnByTheOtherWithinItsLiveness) {
    struct Case {
        std::vector<std::string> options;
        std::chrono::milliseconds liveness;
        std::string room;
    };
    // As relays run, and a shorter liveness an operator may choose.
    const Case cases[] = {{{}, 2000ms, "ABCD"},
                          {{"--directory-liveness-ms", "800", "--directory-heartbeat-ms", "200"}, 800ms, "EFGH"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("liveness " + std::to_string(c.liveness.count()) + " ms");
        const std::string key = "pellandry:room:1:" + c.room;
        a = startRelay(portA, c.options);
        b = startRelay(portB, c.options);
        ASSERT_TRUE(a->started() && b->started());
        TestClient ada("ada", portA);
        ada.hello("Ada", "1", 2);
        ada.create(c.room, 2, 60000, 60000);
        TestClient bo("bo", portB);
        bo.hello("Bo", "1", 2);
        bo.send(wire::JoinRoom{c.room});
        bo.expectMessage(wire::Redirect{"join", c.room, urlOf(portA)});

        // Timed from before the kill: the liveness key was set at most one heartbeat before it.
        const auto killed = std::chrono::steady_clock::now();
        a->signal(SIGKILL);
        ASSERT_TRUE(a->waitForExit(2s));
        std::optional<wire::Joined> joined;
        while (!joined && std::chrono::steady_clock::now() - killed < 8s) {
            bo.send(wire::JoinRoom{c.room});
            const wire::ServerMessage answer = next(bo);
            if (const auto* entered = std::get_if<wire::Joined>(&answer)) joined = *entered;
            else if (!std::holds_alternative<wire::Redirect>(answer))
                ADD_FAILURE() << "a join got " << wire::encode(answer);
            else
                std::this_thread::sleep_for(20ms);
        }
        const auto noticed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - killed);
        ASSERT_TRUE(joined) << "joins were still sent to the dead relay 8 s after it died";
        std::printf("a dead relay was noticed after %lld ms (liveness %lld ms)\n",
                    static_cast<long long>(noticed.count()), static_cast<long long>(c.liveness.count()));
        // Not before its liveness ran out from its last heartbeat, and not long after.
        EXPECT_GE(noticed, c.liveness / 3);
        EXPECT_LE(noticed, c.liveness + 1s);
        // Ada's place waits for her, away, as after a drop, and the room's name is the living relay's now.
        EXPECT_EQ(joined->actor, 2);
        ASSERT_EQ(joined->members.size(), 2u);
        EXPECT_FALSE(joined->members[0].active);
        EXPECT_EQ(redis->get(key), urlOf(portB));
        bo.send(wire::LeaveRoom{false});
        bo.expect<wire::Left>();
    }
}

TEST_F(SharedRoomsAsDeployed, ANameIsNeverHeldTwiceAfterRedisCameBackEmpty) {
    TestClient ada("ada", portA);
    ada.hello("Ada", "1", 2);
    ada.create("ABCD", 2, 60000, 60000);
    TestClient bo("bo", portB);
    bo.hello("Bo", "1", 2);
    bo.create("WXYZ", 2, 60000, 60000);
    // A comes back to Redis late: B is back first and must not take A's name meanwhile.
    ASSERT_EQ(kill(a->pid(), SIGSTOP), 0);
    struct Resume {
        pid_t pid;
        ~Resume() { kill(pid, SIGCONT); }
    } resume{a->pid()};
    redis->restartEmpty();
    ASSERT_TRUE(connectedTwice(*b, 10s)) << b->log();
    EXPECT_EQ(redis->get("pellandry:room:1:WXYZ"), urlOf(portB));
    TestClient cy("cy", portB);
    cy.hello("Cy", "1", 2);
    cy.send(wire::CreateRoom{"ABCD", 2, 0, 0});
    cy.expectError("create", wire::errorAtCapacity);
    kill(a->pid(), SIGCONT);

    // Until A has told the directory again, each relay refuses the other's name as one it cannot vouch for;
    // then as taken.
    TestClient dee("dee", portA);
    dee.hello("Dee", "1", 2);
    const auto resumed = std::chrono::steady_clock::now();
    for (auto [client, name] : {std::pair{&cy, "ABCD"}, std::pair{&dee, "WXYZ"}}) {
        SCOPED_TRACE(client->name() + " creates " + name);
        std::optional<int> answered;
        while (std::chrono::steady_clock::now() - resumed < 15s) {
            client->send(wire::CreateRoom{name, 2, 0, 0});
            const wire::ServerMessage answer = next(*client);
            const auto* error = std::get_if<wire::Error>(&answer);
            if (!error) {
                ADD_FAILURE() << "a relay took the name that the other serves: " << wire::encode(answer);
                break;
            }
            if (error->code != wire::errorAtCapacity) {
                answered = error->code;
                break;
            }
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_EQ(answered, wire::errorRoomExists);
    }
    EXPECT_EQ(redis->get(roomKey), urlOf(portA));
    EXPECT_EQ(redis->get("pellandry:room:1:WXYZ"), urlOf(portB));
    TestClient eve("eve", portB);
    eve.hello("Eve", "1", 2);
    eve.send(wire::JoinRoom{"ABCD"});
    eve.expectMessage(wire::Redirect{"join", "ABCD", urlOf(portA)});
    TestClient fay("fay", portA);
    fay.hello("Fay", "1", 2);
    fay.send(wire::JoinRoom{"WXYZ"});
    fay.expectMessage(wire::Redirect{"join", "WXYZ", urlOf(portB)});
    // What an operator sees: both relays registered their room again, and the creates refused meanwhile.
    for (const std::uint16_t port : {portA, portB}) {
        const std::string page = test::httpGet(port, "/metrics").body;
        EXPECT_EQ(test::metricValue(page, "pellandry_relay_directory_registrations_total"), 2) << page;
        EXPECT_EQ(test::metricValue(page, "pellandry_relay_directory_rooms_registered_total"), 1) << page;
        EXPECT_EQ(test::metricValue(page, "pellandry_relay_directory_rooms_held_elsewhere_total"), 0) << page;
    }
    EXPECT_GE(test::metricValue(test::httpGet(portB, "/metrics").body,
                                "pellandry_relay_directory_settling_refusals_total"),
              1);
}

TEST_F(SharedRoomsAsDeployed, ARoomIsRegisteredAgainWhenRedisForgetsItWhileConnected) {
    TestClient ada("ada", portA);
    ada.hello("Ada", "1", 2);
    ada.create("ABCD", 2, 60000, 60000);
    redis->flushAll();
    TestClient cy("cy", portB);
    cy.hello("Cy", "1", 2);
    cy.send(wire::CreateRoom{"ABCD", 2, 0, 0});
    cy.expectError("create", wire::errorAtCapacity);
    // A's heartbeat finds its liveness gone and tells the directory its room again, before its next refresh.
    ASSERT_TRUE(a->waitForLogLine("rooms registered again: 1", 3s)) << a->log();
    const auto start = std::chrono::steady_clock::now();
    while (!redis->get(roomKey) && std::chrono::steady_clock::now() - start < 2s) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(redis->get(roomKey), urlOf(portA));
    const std::string page = test::httpGet(portA, "/metrics").body;
    EXPECT_EQ(test::metricValue(page, "pellandry_relay_directory_liveness_lost_total"), 1) << page;
    EXPECT_EQ(test::metricValue(page, "pellandry_relay_directory_registrations_total"), 2) << page;
}

// A relay silent past its liveness is taken for dead, and its names may go to another. Back, it keeps the game
// it serves, but the name is the other relay's now: a newcomer is sent there rather than into this room.
TEST_F(SharedRoomsAsDeployed, ARelayTakenForDeadKeepsItsGameButSendsNewcomersToTheNamesNewHolder) {
    TestClient ada("ada", portA);
    ada.hello("Ada", "1", 2);
    ada.create("ABCD", 2, 60000, 60000);
    ASSERT_EQ(kill(a->pid(), SIGSTOP), 0);
    struct Resume {
        pid_t pid;
        ~Resume() { kill(pid, SIGCONT); }
    } resume{a->pid()};
    TestClient cy("cy", portB);
    cy.hello("Cy", "1", 2);
    bool created = false;
    const auto stopped = std::chrono::steady_clock::now();
    while (!created && std::chrono::steady_clock::now() - stopped < 6s) {
        cy.send(wire::CreateRoom{"ABCD", 2, 60000, 60000});
        const wire::ServerMessage answer = next(cy);
        created = std::holds_alternative<wire::Joined>(answer);
        if (!created) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(created) << "the silent relay's name was never free";
    kill(a->pid(), SIGCONT);
    ASSERT_TRUE(a->waitForLogLine("room ABCD is held by another relay as well", 8s)) << a->log();
    EXPECT_EQ(redis->get(roomKey), urlOf(portB));

    TestClient dee("dee", portA);
    dee.hello("Dee", "1", 2);
    dee.send(wire::JoinRoom{"ABCD"});
    dee.expectMessage(wire::Redirect{"join", "ABCD", urlOf(portB)});
    ada.send(wire::SendEvent{2, net::Receivers::all, std::int32_t{1}});
    EXPECT_EQ(ada.expect<wire::EventArrived>().seq, 1);
    EXPECT_GE(test::metricValue(test::httpGet(portA, "/metrics").body,
                                "pellandry_relay_directory_rooms_held_elsewhere_total"),
              1);
}

// A relay that was taken for dead while it lived (stopped here, as by a long pause) finds its room taken on by
// the other from its stored state: what it has of the room is behind, so nothing more goes out of it there. Its
// member is closed (1012) before a word of the refused write reaches anyone, and is sent on to the holder.
TEST_F(SharedRoomsAsDeployed, ARoomTakenOnWhileItsRelayWasTakenForDeadGoesFromItAndItsMemberFollows) {
    TestClient ada("ada", portA);
    ada.hello("Ada", "1", 2);
    ada.create("ABCD", 2, 60000, 60000);
    auto bo = std::make_unique<TestClient>("bo", portA);
    bo->hello("Bo", "1", 2);
    bo->join("ABCD");
    ada.expect<wire::Entered>();
    ada.send(wire::SendEvent{2, net::Receivers::others, std::int32_t{1}});
    ASSERT_EQ(bo->expect<wire::EventArrived>().seq, 1);
    const std::string adaToken = ada.token();
    const std::string boToken = bo->token();

    ASSERT_EQ(kill(a->pid(), SIGSTOP), 0);
    struct Resume {
        pid_t pid;
        ~Resume() { kill(pid, SIGCONT); }
    } resume{a->pid()};
    bo.reset();  // his connection to the silent relay is gone; he comes back through the other
    TestClient boAgain("boAgain", portB);
    boAgain.hello("Bo", "1", 2);
    bool joined = false;
    const auto stopped = std::chrono::steady_clock::now();
    while (!joined && std::chrono::steady_clock::now() - stopped < 8s) {
        boAgain.send(wire::RejoinRoom{"ABCD", boToken, 1});
        const wire::ServerMessage answer = next(boAgain);
        joined = std::holds_alternative<wire::Joined>(answer);
        if (!joined && !std::holds_alternative<wire::Redirect>(answer)) ADD_FAILURE() << wire::encode(answer);
        if (!joined) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(joined) << "the other relay never took the room on";
    EXPECT_EQ(redis->get(roomKey), urlOf(portB));

    // Back, the relay says what it would have said: the first write of it is refused, and Ada hears only the close.
    kill(a->pid(), SIGCONT);
    ada.trySend(wire::encode(wire::ClientMessage{wire::SendEvent{2, net::Receivers::all, std::int32_t{2}}}));
    EXPECT_EQ(ada.expectClose(), 1012);
    EXPECT_TRUE(a->waitForLogLine("redis: room ABCD was taken on by another relay", 5s)) << a->log();
    const std::string metrics = test::httpGet(portA, "/metrics").body;
    EXPECT_EQ(test::metricValue(metrics, "pellandry_relay_rooms_given_up_total"), 1) << metrics;
    EXPECT_GE(test::metricValue(metrics, "pellandry_relay_room_state_writes_total").value_or(0), 2) << metrics;
    EXPECT_EQ(redis->get(roomKey), urlOf(portB)) << "the room's name stays the holder's";

    // Her client comes back: sent on to the holder, where both play on from the stored events.
    TestClient adaAgain("adaAgain", portA);
    adaAgain.hello("Ada", "1", 2);
    adaAgain.send(wire::RejoinRoom{"ABCD", adaToken, 1});
    adaAgain.expectMessage(wire::Redirect{"rejoin", "ABCD", urlOf(portB)});
    TestClient adaThere("adaThere", portB);
    adaThere.hello("Ada", "1", 2);
    adaThere.send(wire::RejoinRoom{"ABCD", adaToken, 1});
    ASSERT_TRUE(std::holds_alternative<wire::Joined>(next(adaThere)));
    adaThere.send(wire::SendEvent{2, net::Receivers::others, std::int32_t{2}});
    std::optional<wire::EventArrived> arrived;
    for (int message = 0; message < 4 && !arrived; ++message) {
        const wire::ServerMessage said = next(boAgain);
        if (const auto* event = std::get_if<wire::EventArrived>(&said)) arrived = *event;
    }
    ASSERT_TRUE(arrived) << "Bo never heard Ada at the holder";
    EXPECT_EQ(arrived->seq, 2) << "numbered on from what was stored, the unstored event gone with the old copy";
}

// A Redis that keeps its connections open and answers nothing: without a deadline of its own, a create would
// wait for good, and the relay would go on thinking itself alive in a directory that takes it for dead.
TEST_F(SharedRoomsAsDeployed, ARedisThatStopsAnsweringIsGivenUpWithinTheLivenessAndFoundAgain) {
    TestClient ada("ada", portA);
    ada.hello("Ada", "1", 2);
    ada.create("ABCD", 2, 60000, 60000);
    redis->signal(SIGSTOP);
    struct Resume {
        RedisProcess& redis;
        ~Resume() { redis.signal(SIGCONT); }
    } resume{*redis};
    ASSERT_TRUE(a->waitForLogLine("redis: no answer within 2000 ms", 4s)) << a->log();
    TestClient cy("cy", portA);
    cy.hello("Cy", "1", 2);
    cy.send(wire::CreateRoom{"WXYZ", 2, 0, 0});
    cy.expectError("create", wire::errorAtCapacity);
    const std::string page = test::httpGet(portA, "/metrics").body;
    EXPECT_EQ(test::metricValue(page, "pellandry_relay_directory_reachable"), 0) << page;
    EXPECT_GE(test::metricValue(page, "pellandry_relay_directory_unanswered_total"), 1) << page;

    // Answering again, the directory has the room back under its holder; the relay takes new rooms.
    redis->signal(SIGCONT);
    ASSERT_EQ(test::waitForMetric(portA, "pellandry_relay_directory_reachable", 1, 8s), 1) << a->log();
    EXPECT_EQ(redis->get(roomKey), urlOf(portA));
    std::optional<int> refusedWith;
    const auto back = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - back < 10s) {
        cy.send(wire::CreateRoom{"WXYZ", 2, 0, 0});
        const wire::ServerMessage answer = next(cy);
        const auto* error = std::get_if<wire::Error>(&answer);
        refusedWith = error ? std::optional<int>(error->code) : std::nullopt;
        // Coming back after its liveness ran out, the relay waits out the directory's settling with the rest.
        if (!error || error->code != wire::errorAtCapacity) break;
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_FALSE(refusedWith) << "code " << *refusedWith;
    EXPECT_EQ(redis->get("pellandry:room:1:WXYZ"), urlOf(portA));
}

// While Redis does not answer, what the rooms say waits in memory for their writes; past the bound the relay
// stops the rooms talking rather than grow without end: their members are closed (1013) with nothing
// unstored sent, newcomers are refused, and once Redis answers the members come back to all they missed.
TEST_F(SharedRoomsAsDeployed, RoomsThatTalkWhileRedisIsSilentAreClosedPastTheBoundAndComeBackWhole) {
    // One loop: the bound is each loop's, and the newcomer below must meet the loop that holds the room.
    a = startRelay(portA, {"--max-held-messages", "20", "--threads", "1"});
    ASSERT_TRUE(a->started());
    TestClient ada("ada", portA);
    ada.hello("Ada", "1", 2);
    ada.create("ABCD", 2, 60000, 60000);
    TestClient bo("bo", portA);
    bo.hello("Bo", "1", 2);
    bo.join("ABCD");
    ada.expect<wire::Entered>();
    const std::string boToken = bo.token();

    redis->signal(SIGSTOP);
    struct Resume {
        RedisProcess& redis;
        ~Resume() { redis.signal(SIGCONT); }
    } resume{*redis};
    for (int event = 1; event <= 25; ++event)
        ada.trySend(wire::encode(wire::ClientMessage{wire::SendEvent{2, net::Receivers::others, std::int32_t{event}}}));
    EXPECT_EQ(bo.expectClose(), 1013) << "an event went out before Redis had it";
    EXPECT_EQ(ada.readToEnd(), 1013);
    EXPECT_TRUE(a->waitForLogLine("members closed (1013), new connections and rooms refused until Redis answers", 5s))
        << a->log();
    TestClient cy("cy", portA);
    cy.send(wire::Hello{"1", "Cy", 2});
    cy.expectError("hello", wire::errorAtCapacity);
    EXPECT_GE(test::metricValue(test::httpGet(portA, "/metrics").body,
                                "pellandry_relay_limit_refusals_total{limit=\"held_messages\"}").value_or(0),
              1);

    // Redis answers again: the held messages go (to nobody now), and Bo comes back to every event.
    redis->signal(SIGCONT);
    ASSERT_TRUE(a->waitForLogLine("the rooms' writes are answered again", 15s)) << a->log();
    TestClient boBack("bo back", portA);
    boBack.hello("Bo", "1", 2);
    boBack.send(wire::RejoinRoom{"ABCD", boToken, 0});
    const wire::Joined joined = boBack.expect<wire::Joined>();
    ASSERT_TRUE(joined.events);
    EXPECT_GE(joined.events->replayed, 20);
    for (int seq = 1; seq <= joined.events->replayed; ++seq) EXPECT_EQ(boBack.expect<wire::EventArrived>().seq, seq);
}

TEST_F(SharedRooms, ARelayRestartedWithinTheExpiryTakesItsOwnStaleNamesBack) {
    {
        TestClient ada("ada", portA);
        ada.hello("Ada", "1", 2);
        ada.create("ABCD", 2, 60000, 60000);
        a->signal(SIGKILL);
        ASSERT_TRUE(a->waitForExit(2s));
    }
    a = std::make_unique<RelayProcess>(std::vector<std::string>{
        "--listen", "127.0.0.1:" + std::to_string(portA), "--redis", redis->url(), "--public-url", urlOf(portA),
        "--directory-expiry-ms", std::to_string(expiry.count())});
    ASSERT_TRUE(a->waitForLogLine("redis: connected", 5s));
    ASSERT_EQ(redis->get(roomKey), urlOf(portA));  // stale: the room died with the old process
    TestClient ada("ada", portA);
    ada.hello("Ada", "1", 2);
    ada.create("ABCD", 2, 60000, 0);
    // On the other relay the name is still taken, by the new room now.
    TestClient cy("cy", portB);
    cy.hello("Cy", "1", 2);
    cy.send(wire::CreateRoom{"ABCD", 2, 0, 0});
    cy.expectError("create", wire::errorRoomExists);
}

TEST_F(SharedRooms, ADrainingRelaySendsNewRoomsElsewhereAndExitsAfterItsLast) {
    TestClient ada("ada", portA);
    ada.hello("Ada", "1", 2);
    ada.create("ABCD", 2, 60000, 0);
    TestClient bo("bo", portA);
    bo.hello("Bo", "1", 2);
    bo.join("ABCD");
    ada.expect<wire::Entered>();

    EXPECT_EQ(test::metricValue(test::httpGet(portA, "/metrics").body, "pellandry_relay_directory_reachable"), 1);
    // B offers itself for new rooms a moment after it reaches Redis, not with it.
    ASSERT_TRUE(redis->waitForMember("pellandry:nodes", urlOf(portB), 5s));
    a->signal(SIGUSR1);
    ASSERT_TRUE(a->waitForLogLine("draining", 2s));
    EXPECT_EQ(test::metricValue(test::httpGet(portA, "/metrics").body, "pellandry_relay_draining"), 1);
    TestClient newcomer("newcomer", portA);
    newcomer.hello("New", "1", 2);
    newcomer.send(wire::CreateRoom{"WXYZ", 2, 0, 0});
    newcomer.expectMessage(wire::Redirect{"create", "WXYZ", urlOf(portB)});
    TestClient old("old", portA);
    old.hello("Old");
    old.send(wire::CreateRoom{"WXYZ", 2, 0, 0});
    old.expectError("create", wire::errorAtCapacity);

    // The game under way goes on to its end.
    ada.send(wire::SendEvent{2, net::Receivers::all, std::int32_t{1}});
    EXPECT_EQ(bo.expect<wire::EventArrived>().seq, 1);
    ada.expect<wire::EventArrived>();
    EXPECT_FALSE(a->waitForExit(200ms));
    bo.send(wire::LeaveRoom{false});
    bo.expect<wire::Left>();
    ada.send(wire::LeaveRoom{false});
    const auto status = a->waitForExit(3s);
    ASSERT_TRUE(status) << "the drained relay did not exit";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_FALSE(redis->get(roomKey));
}

// A loopback port bound and never listened on, for as long as it lives: a connect there is refused, and no
// server another test starts meanwhile can take it (a free port looked up and let go could be).
class RefusingPort {
public:
    RefusingPort() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no loopback port to hold");
        port_ = ntohs(address.sin_port);
    }
    ~RefusingPort() { ::close(socket_); }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    std::uint16_t port() const { return port_; }

private:
    int socket_;
    std::uint16_t port_ = 0;
};

TEST(SharedRoomsUnreachable, RoomsAreRefusedRatherThanRiskedAndTheRelayStillStopsAtOnce) {
    // Nothing listens on this port: the relay keeps trying, and serves what it can meanwhile.
    const RefusingPort refusing;
    const std::uint16_t nowhere = refusing.port();
    RelayProcess relay({"--redis", "redis://127.0.0.1:" + std::to_string(nowhere), "--public-url", "ws://127.0.0.1:1"});
    ASSERT_TRUE(relay.started());
    TestClient ada("ada", relay.port());
    ada.hello("Ada", "1", 2);
    ada.send(wire::CreateRoom{"ABCD", 2, 0, 0});
    ada.expectError("create", wire::errorAtCapacity);
    ada.send(wire::JoinRoom{"ABCD"});
    ada.expectError("join", wire::errorNoSuchRoom);
    EXPECT_TRUE(relay.waitForLogLine("redis: cannot connect", 3s)) << relay.log();
    EXPECT_EQ(test::metricValue(test::httpGet(relay.port(), "/metrics").body, "pellandry_relay_directory_reachable"), 0);
    // The destructor checks that SIGTERM still ends it within its limit, with 0.
}

TEST(SharedRoomsUnreachable, ARelayWithoutADirectoryDoesNotSayItsDirectoryIsDown) {
    RelayProcess relay;
    ASSERT_TRUE(relay.started());
    const std::string page = test::httpGet(relay.port(), "/metrics").body;
    EXPECT_EQ(page.find("pellandry_relay_directory_reachable"), std::string::npos) << page;
    EXPECT_TRUE(test::metricValue(page, "pellandry_relay_rooms")) << page;
}

TEST(RelayDraining, ARelayOnItsOwnRefusesNewRoomsAndExitsWhenItHasNone) {
    RelayProcess relay;
    ASSERT_TRUE(relay.started());
    TestClient ada("ada", relay.port());
    ada.hello("Ada", "1", 2);
    ada.create("ABCD", 2, 0, 0);
    relay.signal(SIGUSR1);
    ASSERT_TRUE(relay.waitForLogLine("draining", 2s));
    TestClient bo("bo", relay.port());
    TestClient oldClient("version 1", relay.port());
    bo.hello("Bo", "1", 2);
    oldClient.hello("Old", "1", 1);
    // Version 2 is told that the relay is closing; version 1 knows only "at capacity" for it.
    bo.send(wire::CreateRoom{"WXYZ", 2, 0, 0});
    bo.expectError("create", wire::errorClosing);
    oldClient.send(wire::CreateRoom{"WXYZ", 2, 0, 0});
    oldClient.expectError("create", wire::errorAtCapacity);
    bo.join("ABCD");  // its rooms still take players
    ada.expect<wire::Entered>();
    ada.close();
    bo.close();
    const auto status = relay.waitForExit(3s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

}  // namespace
