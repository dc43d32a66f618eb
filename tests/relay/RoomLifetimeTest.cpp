// How long places and rooms live: an inactive member's place is kept for the player time-to-live and then
// given up, rejoin takes a place back with the same actor number, and an empty room goes when its own
// time-to-live runs out. The times are a few hundred milliseconds; the tests wait for what the relay says,
// never for a fixed sleep, except to show that something has not happened.

#include <gtest/gtest.h>

#include <memory>

#include "tests/relay/HttpProbe.h"
#include "tests/relay/RelayProcess.h"
#include "tests/relay/TestClient.h"

namespace {

namespace wire = net::wire;
using test::RelayProcess;
using test::TestClient;
using test::describeMembers;
using namespace std::chrono_literals;

// How Bo goes without giving up the place.
enum class Absence { leaveInactive, closeCleanly, dropSocket };

// The names end up as suffixes of the generated test names, where gtest takes only letters, digits
// and underscores and wants no duplicates. The return after the switch covers a value outside the
// enumerators.
const char* absenceName(Absence absence) {
    switch (absence) {
        case Absence::leaveInactive: return "LeaveInactive";
        case Absence::closeCleanly: return "CloseCleanly";
        case Absence::dropSocket: return "DropSocket";
    }
    return "Unknown";
}

// gtest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Absence for failures to print the name.
void PrintTo(Absence absence, std::ostream* out) { *out << absenceName(absence); }

class RelayInactivePlace : public ::testing::TestWithParam<Absence> {};

// Bo is actor 2 in a room that is full with him and Ada, so Cy's attempts show whether the place
// is still held. Ada's two memberLeft messages mark the start and the end of the time it is kept,
// which spares the test a sleep.
TEST_P(RelayInactivePlace, IsKeptForThePlayerTimeToLiveAndThenGivenUp) {
    RelayProcess relay;
    ASSERT_TRUE(relay.started());
    TestClient ada("ada", relay.port());
    // Held by pointer so that the test can destroy the client, and its connection with it, halfway
    // through.
    auto bo = std::make_unique<TestClient>("bo", relay.port());
    TestClient cy("cy", relay.port());
    ada.hello("Ada");
    bo->hello("Bo");
    cy.hello("Cy");
    test::gatherInRoom("ABCD", ada, {bo.get()}, {.playerTtlMs = 500});
    // Copied now, because two of the three branches below destroy the client that holds it.
    const std::string boToken = bo->token();

    switch (GetParam()) {
        case Absence::leaveInactive:
            bo->send(wire::LeaveRoom{.inactive = true});
            bo->expect<wire::Left>();
            break;
        case Absence::closeCleanly:
            bo->close();
            bo.reset();
            break;
        // Destroyed without a close() first, unlike the branch above.
        case Absence::dropSocket: bo.reset(); break;
    }
    ada.expectMessage(wire::MemberLeft{.actor = 2, .inactive = true});
    // This has to reach the relay within the 500 ms after Bo's departure; later the place would be
    // free and the join would succeed.
    cy.send(wire::JoinRoom{.room = "ABCD"});
    cy.expectError("join", wire::errorRoomFull);

    // The same actor is reported a second time, now with inactive false: the place itself has
    // ended, and from here Bo's old token opens nothing.
    ada.expectMessage(wire::MemberLeft{.actor = 2, .inactive = false});
    cy.send(wire::RejoinRoom{.room = "ABCD", .token = boToken});
    cy.expectError("rejoin", wire::errorNoSuchRoom);
    const wire::Joined joined = cy.join("ABCD");
    // Actor 3 and not 2: the number of a place given up is not handed out again, and Cy's refused
    // join and rejoin used up none.
    EXPECT_EQ(joined.actor, 3);
    EXPECT_EQ(describeMembers(joined.members), "1:Ada 3:Cy");
}

INSTANTIATE_TEST_SUITE_P(Absences, RelayInactivePlace,
                         ::testing::Values(Absence::leaveInactive, Absence::closeCleanly, Absence::dropSocket),
                         [](const ::testing::TestParamInfo<Absence>& info) { return absenceName(info.param); });

TEST(RelayRoomLifetime, WithoutAPlayerTimeToLiveADroppedPlaceGoesAtOnce) {
    RelayProcess relay;
    ASSERT_TRUE(relay.started());
    TestClient ada("ada", relay.port());
    auto bo = std::make_unique<TestClient>("bo", relay.port());
    ada.hello("Ada");
    bo->hello("Bo");
    test::gatherInRoom("ABCD", ada, {bo.get()}, {.playerTtlMs = 0});
    bo.reset();
    ada.expectMessage(wire::MemberLeft{.actor = 2, .inactive = false});
    // A place wrongly kept for a short while would show up here as a second memberLeft.
    ada.expectNothing(200ms);
}

TEST(RelayRoomLifetime, TheRelayCapsBothTimesToLive) {
    RelayProcess relay({"--max-player-ttl-ms", "300", "--max-empty-room-ttl-ms", "300"});
    ASSERT_TRUE(relay.started());
    TestClient ada("ada", relay.port());
    TestClient bo("bo", relay.port());
    ada.hello("Ada");
    bo.hello("Bo");
    const std::int64_t anHour = 3600000;
    // Far above the 300 ms caps, so the expiries awaited below can come in time only if the relay
    // cut both requests down.
    test::gatherInRoom("ABCD", ada, {&bo}, {.playerTtlMs = anHour, .emptyRoomTtlMs = anHour});

    bo.send(wire::LeaveRoom{.inactive = true});
    bo.expect<wire::Left>();
    ada.expectMessage(wire::MemberLeft{.actor = 2, .inactive = true});
    ada.expectMessage(wire::MemberLeft{.actor = 2, .inactive = false});

    // Ada is the last active member, so the time-to-live of the empty room starts with her
    // leaving.
    ada.send(wire::LeaveRoom{.inactive = true});
    ada.expect<wire::Left>();
    // Nobody is left in the room to be told of its end, so the test polls the relay's room count
    // instead.
    EXPECT_EQ(test::waitForMetric(relay.port(), "pellandry_relay_rooms", 0, test::waitLimit), 0);
}

TEST(RelayRejoin, AfterADropTakesBackTheSameActorWithTheNewConnectionsToken) {
    RelayProcess relay;
    ASSERT_TRUE(relay.started());
    TestClient ada("ada", relay.port());
    auto bo = std::make_unique<TestClient>("bo", relay.port());
    TestClient boAgain("bo again", relay.port());
    TestClient stranger("stranger", relay.port());
    ada.hello("Ada");
    bo->hello("Bo");
    boAgain.hello("Bo");
    stranger.hello("Stranger");
    test::gatherInRoom("ABCD", ada, {bo.get()});
    const std::string oldToken = bo->token();
    bo.reset();
    ada.expectMessage(wire::MemberLeft{.actor = 2, .inactive = true});

    // The new connection has a token of its own from its hello, but that token names no place in
    // the room yet. The refusal is the same code as for a room that does not exist.
    boAgain.send(wire::RejoinRoom{.room = "ABCD", .token = boAgain.token()});
    boAgain.expectError("rejoin", wire::errorNoSuchRoom);
    boAgain.send(wire::RejoinRoom{.room = "ABCD", .token = oldToken});
    boAgain.expectMessage(wire::Joined{
        .room = "ABCD", .actor = 2, .host = 1, .members = {{1, "Ada", true}, {2, "Bo", true}}, .screen = ""});
    // Ada was told that actor 2 went away, so she is told of the return; a replacement of an open
    // connection, tested below, stays silent.
    ada.expectMessage(wire::Entered{.actor = 2, .nickname = "Bo"});
    ada.send(wire::SendEvent{.code = 4, .to = net::Receivers::others, .data = 9});
    boAgain.expectMessage(wire::EventArrived{.code = 4, .from = 1, .data = 9});

    // The place answers to the new connection's token now, not the old one.
    stranger.send(wire::RejoinRoom{.room = "ABCD", .token = oldToken});
    stranger.expectError("rejoin", wire::errorNoSuchRoom);
    // boAgain is still connected here, so this takes the place from an open connection, which the
    // relay then closes with 1008.
    stranger.send(wire::RejoinRoom{.room = "ABCD", .token = boAgain.token()});
    EXPECT_EQ(stranger.expect<wire::Joined>().actor, 2);
    EXPECT_EQ(boAgain.expectClose(), 1008);
}

TEST(RelayRejoin, WhileTheOldConnectionIsOpenReplacesItQuietly) {
    RelayProcess relay;
    ASSERT_TRUE(relay.started());
    TestClient ada("ada", relay.port());
    TestClient bo("bo", relay.port());
    TestClient boAgain("bo again", relay.port());
    ada.hello("Ada");
    bo.hello("Bo");
    boAgain.hello("Bo");
    test::gatherInRoom("ABCD", ada, {&bo});

    const wire::Joined joined = boAgain.rejoin("ABCD", bo.token());
    EXPECT_EQ(joined.actor, 2);
    EXPECT_EQ(describeMembers(joined.members), "1:Ada 2:Bo");
    EXPECT_EQ(bo.expectClose(), 1008);
    // Not a departure: the others hear neither memberLeft nor entered.
    ada.expectNothing(300ms);
    // Sent to all, so Ada's own copy comes back to her, and boAgain's copy shows that the place
    // now delivers to the new connection.
    ada.send(wire::SendEvent{.code = 4, .to = net::Receivers::all, .data = 1});
    ada.expectMessage(wire::EventArrived{.code = 4, .from = 1, .data = 1});
    boAgain.expectMessage(wire::EventArrived{.code = 4, .from = 1, .data = 1});
}

TEST(RelayRoomLifetime, AnEmptyRoomGoesWhenItsTimeToLiveRunsOut) {
    RelayProcess relay;
    ASSERT_TRUE(relay.started());
    TestClient ada("ada", relay.port());
    TestClient bo("bo", relay.port());
    ada.hello("Ada");
    bo.hello("Bo");
    // The place may be kept for 60 s but the empty room for only 300 ms, so the room's end is what
    // makes the token worthless.
    ada.create("ABCD", 2, 60000, 300);
    ada.send(wire::LeaveRoom{.inactive = true});
    ada.expect<wire::Left>();

    EXPECT_EQ(test::waitForMetric(relay.port(), "pellandry_relay_rooms", 0, test::waitLimit), 0);
    // It went with its inactive member.
    ada.send(wire::RejoinRoom{.room = "ABCD", .token = ada.token()});
    ada.expectError("rejoin", wire::errorNoSuchRoom);
    bo.send(wire::JoinRoom{.room = "ABCD"});
    bo.expectError("join", wire::errorNoSuchRoom);
    EXPECT_TRUE(relay.waitForLogLine("expired", test::waitLimit)) << relay.log();
}

TEST(RelayRoomLifetime, AMemberWhoComesInTimeKeepsTheRoom) {
    RelayProcess relay;
    ASSERT_TRUE(relay.started());
    TestClient ada("ada", relay.port());
    TestClient bo("bo", relay.port());
    TestClient cy("cy", relay.port());
    ada.hello("Ada");
    bo.hello("Bo");
    cy.hello("Cy");
    ada.create("ABCD", 3, 60000, 600);
    // Inactive is false, so Ada's place goes at once and the room is left with no members at all.
    // Bo therefore becomes host as actor 2 and sees himself alone in the list. His join has to
    // arrive within the 600 ms.
    ada.send(wire::LeaveRoom{.inactive = false});
    ada.expect<wire::Left>();
    bo.send(wire::JoinRoom{.room = "ABCD"});
    bo.expectMessage(wire::Joined{.room = "ABCD", .actor = 2, .host = 2, .members = {{2, "Bo", true}}, .screen = ""});

    // Past the time-to-live the room is still there, because it is no longer empty.
    bo.expectNothing(1000ms);
    // The 1000 ms of silence outlasted the 600 ms time-to-live, so a countdown that Bo's join had
    // not stopped would have removed the room by now.
    EXPECT_EQ(cy.join("ABCD").actor, 3);
    bo.expectMessage(wire::Entered{.actor = 3, .nickname = "Cy"});
}

TEST(RelayRoomLifetime, WithoutAnEmptyRoomTimeToLiveTheRoomGoesAtOnce) {
    RelayProcess relay;
    ASSERT_TRUE(relay.started());
    TestClient ada("ada", relay.port());
    TestClient bo("bo", relay.port());
    ada.hello("Ada");
    bo.hello("Bo");
    ada.create("ABCD", 2, 60000, 0);
    // Ada asks to keep her place, which has 60 s, yet the room's own time of 0 wins. Removal is
    // immediate, so Bo's join needs no wait before it.
    ada.send(wire::LeaveRoom{.inactive = true});
    ada.expect<wire::Left>();
    bo.send(wire::JoinRoom{.room = "ABCD"});
    bo.expectError("join", wire::errorNoSuchRoom);
}

// A room nobody else ever came into is capped far shorter than one that had its match: the one room waits
// for a long time-to-live, the other goes at the cap. Bo's room empties first, so were it capped too it
// would go no later than Ada's.
TEST(RelayRoomLifetime, ARoomNoSecondPlayerEverJoinedLivesEmptyOnlyForItsOwnCap) {
    RelayProcess relay({"--max-unjoined-room-ttl-ms", "300"});
    ASSERT_TRUE(relay.started());
    TestClient ada("ada", relay.port());
    TestClient bo("bo", relay.port());
    TestClient cy("cy", relay.port());
    ada.hello("Ada");
    bo.hello("Bo");
    cy.hello("Cy");
    // Cy's coming in is what sets this room apart: both rooms ask for the same 600000 ms when
    // empty.
    test::gatherInRoom("BBBB", bo, {&cy}, {.maxPlayers = 3, .emptyRoomTtlMs = 600000});
    cy.send(wire::LeaveRoom{.inactive = true});
    cy.expect<wire::Left>();
    bo.expect<wire::MemberLeft>();
    bo.send(wire::LeaveRoom{.inactive = true});
    bo.expect<wire::Left>();
    ada.create("AAAA", 2, 60000, 600000);
    ada.send(wire::LeaveRoom{.inactive = true});
    ada.expect<wire::Left>();

    // The log line names the room. The room count would not do here, since BBBB is meant to
    // remain.
    EXPECT_TRUE(relay.waitForLogLine("room AAAA of version \"1\" removed: expired", test::waitLimit)) << relay.log();
    ada.send(wire::RejoinRoom{.room = "AAAA", .token = ada.token()});
    ada.expectError("rejoin", wire::errorNoSuchRoom);
    // Bo gets actor 1 back with his own token, on the connection he left from, which shows that
    // both BBBB and his inactive place outlived the 300 ms cap.
    EXPECT_EQ(bo.rejoin("BBBB", bo.token()).actor, 1);
}

}  // namespace
