// The room protocol as devices see it: each request and its answer, who else hears of it, the host, the
// versions, and every refusal that has a code of its own.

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
using Texts = std::vector<std::string>;

// Each request is followed by reads on the clients it should reach, so the expected messages
// double as a record of who hears what. The silence checks at the end catch anything sent to a
// client that was not meant to have it.
TEST(RelayProtocol, EveryRequestGetsItsAnswerAndTheOthersHearOfIt) {
    RelayProcess relay;
    ASSERT_TRUE(relay.started());
    TestClient ada("ada", relay.port());
    TestClient bo("bo", relay.port());
    TestClient cy("cy", relay.port());

    const wire::Welcome welcome = ada.hello("Ada");
    EXPECT_TRUE(wire::isValidToken(welcome.token)) << welcome.token;
    EXPECT_EQ(welcome.protocol, 1);
    bo.hello("Bo");
    EXPECT_NE(bo.token(), ada.token());

    // Three places are just enough for Ada, Bo and Cy. The one-minute times to live are there to
    // outlast the test, so Bo's inactive leave further down does not turn into an expiry halfway
    // through.
    ada.send(wire::CreateRoom{.room = "ABCD", .maxPlayers = 3, .playerTtlMs = 60000, .emptyRoomTtlMs = 60000});
    ada.expectMessage(wire::Joined{.room = "ABCD", .actor = 1, .host = 1, .members = {{1, "Ada", true}}, .screen = ""});

    bo.send(wire::JoinRoom{.room = "ABCD"});
    bo.expectMessage(wire::Joined{
        .room = "ABCD", .actor = 2, .host = 1, .members = {{1, "Ada", true}, {2, "Bo", true}}, .screen = ""});
    // The newcomer gets the whole member list in Joined, while those already inside get only the
    // one who came in.
    ada.expectMessage(wire::Entered{.actor = 2, .nickname = "Bo"});

    bo.send(wire::SetNickname{.nickname = "Bob"});
    ada.expectMessage(wire::NicknameChanged{.actor = 2, .nickname = "Bob"});

    // The receivers differ in whether the sender counts: "all" comes back to Ada as well, "others"
    // skips Bo who sent it, and "host" reaches actor 1 alone.
    ada.send(wire::SendEvent{.code = 3, .to = net::Receivers::all, .data = 12});
    ada.expectMessage(wire::EventArrived{.code = 3, .from = 1, .data = 12});
    bo.expectMessage(wire::EventArrived{.code = 3, .from = 1, .data = 12});
    bo.send(wire::SendEvent{.code = 7, .to = net::Receivers::others, .data = Texts{"SA", "H10"}});
    ada.expectMessage(wire::EventArrived{.code = 7, .from = 2, .data = Texts{"SA", "H10"}});
    // An event without data still arrives, with its payload empty.
    bo.send(wire::SendEvent{.code = 199, .to = net::Receivers::host, .data = {}});
    ada.expectMessage(wire::EventArrived{.code = 199, .from = 2, .data = {}});

    ada.send(wire::LoadScreen{.name = "AdPermScene"});
    bo.expectMessage(wire::ScreenChanged{.name = "AdPermScene"});

    // A nickname set outside a room is the one the room sees; a late joiner sees the screen and the names.
    cy.hello("Cy");
    // Cy is in no room yet, so nobody is told of this change; the new name first shows in the
    // Joined and Entered messages below.
    cy.send(wire::SetNickname{.nickname = "Cyd"});
    cy.send(wire::JoinRoom{.room = "ABCD"});
    cy.expectMessage(wire::Joined{.room = "ABCD",
                                  .actor = 3,
                                  .host = 1,
                                  .members = {{1, "Ada", true}, {2, "Bob", true}, {3, "Cyd", true}},
                                  .screen = "AdPermScene"});
    ada.expectMessage(wire::Entered{.actor = 3, .nickname = "Cyd"});
    bo.expectMessage(wire::Entered{.actor = 3, .nickname = "Cyd"});

    // An inactive leave tells the others that the member may come back, which is why the flag
    // travels on in MemberLeft.
    bo.send(wire::LeaveRoom{.inactive = true});
    bo.expectMessage(wire::Left{});
    ada.expectMessage(wire::MemberLeft{.actor = 2, .inactive = true});
    cy.expectMessage(wire::MemberLeft{.actor = 2, .inactive = true});

    // Only Ada is left to hear this: Bo has gone out of the room, though his connection is still
    // open.
    cy.send(wire::LeaveRoom{.inactive = false});
    cy.expectMessage(wire::Left{});
    ada.expectMessage(wire::MemberLeft{.actor = 3, .inactive = false});

    // The connection stays open after leave and may make a room of its own.
    cy.send(wire::CreateRoom{.room = "CY", .maxPlayers = 2, .playerTtlMs = 0, .emptyRoomTtlMs = 0});
    // Actor numbers belong to a room, not to a connection: Cy was actor 3 in ABCD and is actor 1
    // and host here.
    cy.expectMessage(wire::Joined{.room = "CY", .actor = 1, .host = 1, .members = {{1, "Cyd", true}}, .screen = ""});

    // Senders hear nothing of their own nickname, screen, "others" or "host" event.
    ada.expectNothing(std::chrono::milliseconds(100));
    bo.expectNothing(std::chrono::milliseconds(100));
    cy.expectNothing(std::chrono::milliseconds(100));
}

// A room is found by version and name together, so the same four letters can stand for two rooms
// at once. Ada and Dee speak version 1, Cy speaks version 2.
TEST(RelayProtocol, VersionsNeverMeet) {
    RelayProcess relay;
    ASSERT_TRUE(relay.started());
    TestClient ada("ada v1", relay.port());
    TestClient cy("cy v2", relay.port());
    TestClient dee("dee v1", relay.port());
    ada.hello("Ada", "1");
    cy.hello("Cy", "2");
    dee.hello("Dee", "1");

    ada.create("ABCD", 3);
    // Asked before Cy has a room of that name, so the only ABCD is Ada's. The answer is the plain
    // "no such room", with no hint that another version has one.
    cy.send(wire::JoinRoom{.room = "ABCD"});
    cy.expectError("join", wire::errorNoSuchRoom);
    // Creating the name succeeds where a second ABCD in version 1 would be refused as existing.
    const wire::Joined own = cy.create("ABCD", 3);
    EXPECT_EQ(describeMembers(own.members), "1:Cy");

    const wire::Joined joined = dee.join("ABCD");
    EXPECT_EQ(describeMembers(joined.members), "1:Ada 2:Dee");
    ada.expectMessage(wire::Entered{.actor = 2, .nickname = "Dee"});
    // Ada and Cy are both actor 1 of a room called ABCD, so an event routed by room name alone
    // would reach Ada and break her silence check.
    cy.send(wire::SendEvent{.code = 5, .to = net::Receivers::all, .data = 1});
    cy.expectMessage(wire::EventArrived{.code = 5, .from = 1, .data = 1});
    ada.expectNothing(std::chrono::milliseconds(100));
}

// How a host goes away; each way hands the room to the lowest active actor.
enum class Departure { leave, leaveInactive, drop };

// The names serve both failure messages and test name suffixes, so they must be distinct and hold
// only letters, digits or underscores, as GoogleTest demands. The line after the switch covers a
// value that is no enumerator.
const char* departureName(Departure departure) {
    switch (departure) {
        case Departure::leave: return "Leave";
        case Departure::leaveInactive: return "LeaveInactive";
        case Departure::drop: return "Drop";
    }
    return "Unknown";
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Departure; otherwise failures would show the parameter as raw bytes.
void PrintTo(Departure departure, std::ostream* out) { *out << departureName(departure); }

class RelayHostHandover : public ::testing::TestWithParam<Departure> {};

// Runs once for each Departure. Ada is actor 1 and host, Bo 2 and Cy 3, so whichever way Ada goes
// the host must become 2.
TEST_P(RelayHostHandover, TheLowestActiveActorBecomesHost) {
    RelayProcess relay;
    ASSERT_TRUE(relay.started());
    // Held by pointer so that the drop case can destroy the client in the middle of the test.
    auto ada = std::make_unique<TestClient>("ada", relay.port());
    TestClient bo("bo", relay.port());
    TestClient cy("cy", relay.port());
    ada->hello("Ada");
    bo.hello("Bo");
    cy.hello("Cy");
    test::gatherInRoom("ABCD", *ada, {&bo, &cy}, {.maxPlayers = 3});

    // The flag expected in MemberLeft. It is true for a drop as well: a lost connection is treated
    // like an inactive leave, and only a plain leave gives the place up.
    bool inactive = true;
    switch (GetParam()) {
        case Departure::leave:
            inactive = false;
            ada->send(wire::LeaveRoom{.inactive = false});
            ada->expectMessage(wire::Left{});
            break;
        case Departure::leaveInactive:
            ada->send(wire::LeaveRoom{.inactive = true});
            ada->expectMessage(wire::Left{});
            break;
        case Departure::drop: ada.reset(); break;
    }
    // The two messages may come in either order, and the test does not tie the relay to one.
    bo.expectInAnyOrder({wire::MemberLeft{.actor = 1, .inactive = inactive}, wire::HostChanged{.host = 2}});
    cy.expectInAnyOrder({wire::MemberLeft{.actor = 1, .inactive = inactive}, wire::HostChanged{.host = 2}});

    // The screen is the new host's now, and no longer anyone else's.
    cy.send(wire::LoadScreen{.name = "AdPermScene"});
    // Cy is actor 3 and not the host, so the request fails. The next message Cy reads is the
    // change made by Bo, which shows the refused one was not passed on.
    cy.expectError("screen", wire::errorInvalidRequest);
    bo.send(wire::LoadScreen{.name = "AdPermScene"});
    cy.expectMessage(wire::ScreenChanged{.name = "AdPermScene"});
    // After a drop there is no client to ask. After either leave Ada is still connected but
    // outside the room, and must not hear of the new screen.
    if (ada) ada->expectNothing(std::chrono::milliseconds(100));
}

INSTANTIATE_TEST_SUITE_P(Departures, RelayHostHandover,
                         ::testing::Values(Departure::leave, Departure::leaveInactive, Departure::drop),
                         [](const ::testing::TestParamInfo<Departure>& info) { return departureName(info.param); });

// The host goes from 1 to 2, back to 1 and then to 3, as each newcomer finds nobody active. The
// last step shows the limit of that rule: a returning member does not take the role from an active
// host.
TEST(RelayProtocol, AnEmptyRoomGoesToWhoeverComesFirst) {
    RelayProcess relay;
    ASSERT_TRUE(relay.started());
    TestClient ada("ada", relay.port());
    TestClient bo("bo", relay.port());
    TestClient cy("cy", relay.port());
    ada.hello("Ada");
    bo.hello("Bo");
    cy.hello("Cy");
    test::gatherInRoom("ABCD", ada, {&bo}, {.maxPlayers = 3});

    ada.send(wire::LeaveRoom{.inactive = true});
    ada.expect<wire::Left>();
    bo.expectInAnyOrder({wire::MemberLeft{.actor = 1, .inactive = true}, wire::HostChanged{.host = 2}});
    // Nobody is active now: the host stays 2 until someone comes back.
    bo.send(wire::LeaveRoom{.inactive = true});
    bo.expect<wire::Left>();

    // Ada's own token gives her back number 1. She becomes host in place of 2 because Bo, though
    // still listed, is inactive.
    ada.send(wire::RejoinRoom{.room = "ABCD", .token = ada.token()});
    ada.expectMessage(wire::Joined{
        .room = "ABCD", .actor = 1, .host = 1, .members = {{1, "Ada", true}, {2, "Bo", false}}, .screen = ""});
    ada.send(wire::LeaveRoom{.inactive = true});
    ada.expect<wire::Left>();

    // Again nobody is active, so Cy becomes host despite having the highest number. Inactive
    // members keep their numbers, which makes Cy 3.
    cy.send(wire::JoinRoom{.room = "ABCD"});
    cy.expectMessage(wire::Joined{.room = "ABCD",
                                  .actor = 3,
                                  .host = 3,
                                  .members = {{1, "Ada", false}, {2, "Bo", false}, {3, "Cy", true}},
                                  .screen = ""});
    // Bo's 2 is lower than Cy's 3, yet the host stays 3: the lowest number counts when a host goes
    // away, not when a member returns.
    bo.send(wire::RejoinRoom{.room = "ABCD", .token = bo.token()});
    const wire::Joined back = bo.expect<wire::Joined>();
    EXPECT_EQ(back.host, 3);
    cy.expectMessage(wire::Entered{.actor = 2, .nickname = "Bo"});
    cy.expectNothing(std::chrono::milliseconds(100));
}

// [Refusals with a code of their own]

TEST(RelayRefusals, HelloPastTheConnectionLimitIsRefusedAndClosed) {
    RelayProcess relay({"--max-connections", "2"});
    ASSERT_TRUE(relay.started());
    auto ada = std::make_unique<TestClient>("ada", relay.port());
    TestClient bo("bo", relay.port());
    TestClient waiting("not yet hello'd", relay.port());  // counts only once it says hello
    TestClient cy("cy", relay.port());
    ada->hello("Ada");
    bo.hello("Bo");

    // Ada and Bo fill both slots, so this third hello is one too many. Code 1013 is the WebSocket
    // close code for "try again later".
    cy.send(wire::Hello{.version = "1", .nickname = "Cy"});
    cy.expectError("hello", wire::errorAtCapacity);
    EXPECT_EQ(cy.expectClose(), 1013);

    ada->close();
    ada.reset();
    // The relay notices a close in its own time, so the test waits until the count falls to 1,
    // which is Bo. Without the wait the next hello could still meet a full relay.
    EXPECT_EQ(test::waitForMetric(relay.port(), "pellandry_relay_connections", 1, test::waitLimit), 1);
    waiting.hello("Waiting");
}

TEST(RelayRefusals, CreatePastTheRoomLimitIsRefused) {
    RelayProcess relay({"--max-rooms", "1"});
    ASSERT_TRUE(relay.started());
    TestClient ada("ada", relay.port());
    TestClient bo("bo", relay.port());
    ada.hello("Ada");
    bo.hello("Bo");
    ada.create("AAAA", 2, 0, 0);

    bo.send(wire::CreateRoom{.room = "BBBB", .maxPlayers = 2, .playerTtlMs = 0, .emptyRoomTtlMs = 0});
    // Unlike a refused hello, this leaves the connection open, and Bo uses it again below.
    bo.expectError("create", wire::errorAtCapacity);

    // A room without an empty-room time-to-live goes when its last member leaves, and frees its slot.
    ada.send(wire::LeaveRoom{.inactive = false});
    // Requests on two connections have no order between them. Reading Left first makes sure the
    // relay has handled the leave before Bo tries again.
    ada.expect<wire::Left>();
    bo.create("BBBB");
}

TEST(RelayRefusals, ANameTakenInThisVersionIsRefused) {
    RelayProcess relay;
    ASSERT_TRUE(relay.started());
    TestClient ada("ada", relay.port());
    TestClient bo("bo", relay.port());
    ada.hello("Ada");
    bo.hello("Bo");
    ada.create("ABCD");
    // The refused create must not turn into a join either, so Ada hears nothing.
    bo.send(wire::CreateRoom{.room = "ABCD", .maxPlayers = 2, .playerTtlMs = 0, .emptyRoomTtlMs = 0});
    bo.expectError("create", wire::errorRoomExists);
    ada.expectNothing(std::chrono::milliseconds(100));
}

TEST(RelayRefusals, NoRoomAndNoMatchingTokenAreNoSuchRoom) {
    RelayProcess relay;
    ASSERT_TRUE(relay.started());
    TestClient ada("ada", relay.port());
    TestClient bo("bo", relay.port());
    ada.hello("Ada");
    bo.hello("Bo");
    ada.create("ABCD");

    bo.send(wire::JoinRoom{.room = "NOPE"});
    bo.expectError("join", wire::errorNoSuchRoom);
    // Ada's token is a real one, but there is no room to look it up in. The code is the same as
    // for a token that fits no member, so the answer does not tell the two cases apart.
    bo.send(wire::RejoinRoom{.room = "NOPE", .token = ada.token()});
    bo.expectError("rejoin", wire::errorNoSuchRoom);
    // A well-formed token that belongs to no member of the room.
    bo.send(wire::RejoinRoom{.room = "ABCD", .token = bo.token()});
    bo.expectError("rejoin", wire::errorNoSuchRoom);
    ada.expectNothing(std::chrono::milliseconds(100));
}

TEST(RelayRefusals, AThirdDeviceIsRefusedWhileAnInactivePlaceIsKept) {
    RelayProcess relay;
    ASSERT_TRUE(relay.started());
    TestClient ada("ada", relay.port());
    TestClient bo("bo", relay.port());
    TestClient cy("cy", relay.port());
    ada.hello("Ada");
    bo.hello("Bo");
    cy.hello("Cy");
    test::gatherInRoom("ABCD", ada, {&bo});

    cy.send(wire::JoinRoom{.room = "ABCD"});
    cy.expectError("join", wire::errorRoomFull);
    // Bo's place still counts while he is away, so Cy's second try fails just like the first.
    bo.send(wire::LeaveRoom{.inactive = true});
    bo.expect<wire::Left>();
    ada.expect<wire::MemberLeft>();
    cy.send(wire::JoinRoom{.room = "ABCD"});
    cy.expectError("join", wire::errorRoomFull);

    // The room is full for newcomers but not for Bo, who returns to the place kept for him. Only
    // the leave that follows, with inactive false, frees it.
    bo.rejoin("ABCD", bo.token());
    ada.expect<wire::Entered>();
    bo.send(wire::LeaveRoom{.inactive = false});
    bo.expect<wire::Left>();
    ada.expect<wire::MemberLeft>();
    // Actor numbers are never reused in a room.
    EXPECT_EQ(cy.join("ABCD").actor, 3);
}

TEST(RelayRefusals, AnAddressThatFailsToJoinTooOftenIsBlocked) {
    RelayProcess relay;
    ASSERT_TRUE(relay.started());
    TestClient fullHost("full host", relay.port());
    TestClient openHost("open host", relay.port());
    TestClient first("first", relay.port());
    TestClient second("second", relay.port());
    // Another loopback address makes this client a different device to the relay, although it runs
    // on the same machine.
    TestClient elsewhere("from 127.0.0.2", relay.port(), {.localAddress = "127.0.0.2"});
    fullHost.hello("Full");
    openHost.hello("Open");
    first.hello("First");
    second.hello("Second");
    elsewhere.hello("Elsewhere");
    // Its creator fills FULL, so a join there fails for lack of space. OPEN has places to spare,
    // so a refusal there cannot be about space.
    fullHost.create("FULL", 1);
    openHost.create("OPEN", 8);

    // Nineteen failures of every kind, from two connections of one address.
    for (int attempt = 0; attempt < 7; ++attempt) {
        first.send(wire::JoinRoom{.room = "NOPE"});
        first.expectError("join", wire::errorNoSuchRoom);
        first.send(wire::JoinRoom{.room = "FULL"});
        first.expectError("join", wire::errorRoomFull);
    }
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The token is genuine but belongs to no member of OPEN. Seven rounds of two failures and
        // these five make 14 + 5 = 19.
        second.send(wire::RejoinRoom{.room = "OPEN", .token = second.token()});
        second.expectError("rejoin", wire::errorNoSuchRoom);
    }
    // A success in between does not clear the count: the failure after it is the twentieth, and it
    // still gets its ordinary code.
    second.join("OPEN");
    second.send(wire::LeaveRoom{.inactive = false});
    second.expect<wire::Left>();
    second.send(wire::JoinRoom{.room = "NOPE"});
    second.expectError("join", wire::errorNoSuchRoom);

    // This join would succeed but for the block, which covers both connections of the address and,
    // as the next request shows, rejoin as well as join.
    first.send(wire::JoinRoom{.room = "OPEN"});
    first.expectError("join", wire::errorTooManyFailedJoins);
    second.send(wire::RejoinRoom{.room = "OPEN", .token = second.token()});
    second.expectError("rejoin", wire::errorTooManyFailedJoins);
    // Its host is 1 and the second client used up 2, so getting 3 also shows that the blocked
    // attempts took no number.
    EXPECT_EQ(elsewhere.join("OPEN").actor, 3);
}

}  // namespace
