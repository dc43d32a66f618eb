// Protocol version 2 over loopback: numbered events and their replay on rejoin, how long an absent member's
// place lasts, and a version 1 client in the same room that sees none of it.

#include <gtest/gtest.h>

#include <string>

#include "tests/relay/RelayProcess.h"
#include "tests/relay/TestClient.h"

namespace {

namespace wire = net::wire;
using test::RelayProcess;
using test::TestClient;

wire::SendEvent event(int code, net::Receivers to, std::int32_t data) { return {code, to, data}; }

TEST(RelayVersionTwo, ARejoinAfterADropGetsTheMissedEventsInOrderThenTheLiveOnes) {
    RelayProcess relay;
    ASSERT_TRUE(relay.started());
    TestClient ada("ada", relay.port());
    EXPECT_EQ(ada.hello("Ada", "1", 2).protocol, 2);
    ada.create("ABCD", 2, 60000, 60000);
    std::string boToken;
    {
        TestClient bo("bo", relay.port());
        bo.hello("Bo", "1", 2);
        boToken = bo.token();
        EXPECT_EQ(bo.join("ABCD").events->seq, 0);
        ada.expect<wire::Entered>();
        ada.send(event(2, net::Receivers::all, 7));
        EXPECT_EQ(ada.expect<wire::EventArrived>().seq, 1);
        EXPECT_EQ(bo.expect<wire::EventArrived>().seq, 1);
    }  // Bo's connection drops without a goodbye
    const auto away = ada.expect<wire::MemberLeft>();
    EXPECT_TRUE(away.inactive);
    EXPECT_EQ(away.ttlMs, 60000);
    EXPECT_EQ(away.reason, wire::Departure::dropped);
    for (int i = 0; i < 80; ++i) ada.send(event(3, net::Receivers::others, i));
    // Its own echo says the relay has handled all of them.
    ada.send(event(4, net::Receivers::all, 80));
    EXPECT_EQ(ada.expect<wire::EventArrived>().seq, 82);

    TestClient back("bo again", relay.port());
    back.hello("Bo", "1", 2);
    back.send(wire::RejoinRoom{"ABCD", boToken, 1});
    const auto joined = back.expect<wire::Joined>();
    ASSERT_TRUE(joined.events);
    EXPECT_EQ(joined.events->seq, 82);
    EXPECT_EQ(joined.events->replayed, 81);
    EXPECT_TRUE(joined.events->replayComplete);
    // Eighty at once, past the write queue's limit of 64: a replay is not a slow reader.
    for (int i = 0; i <= 80; ++i) {
        const auto missed = back.expect<wire::EventArrived>();
        EXPECT_EQ(missed.seq, i + 2);
        EXPECT_EQ(missed.data, net::EventPayload(std::int32_t{i}));
    }
    ada.expect<wire::Entered>();
    ada.send(event(5, net::Receivers::all, 0));
    EXPECT_EQ(back.expect<wire::EventArrived>().seq, 83);
}

TEST(RelayVersionTwo, AVersionOneClientInTheSameRoomIsServedAsBefore) {
    RelayProcess relay;
    ASSERT_TRUE(relay.started());
    TestClient ada("ada", relay.port());
    ada.hello("Ada", "1", 2);
    ada.create("ABCD", 2, 60000, 60000);
    TestClient old("old", relay.port());
    EXPECT_EQ(old.hello("Old").protocol, 1);
    old.send(wire::JoinRoom{"ABCD"});
    EXPECT_EQ(old.expectText(),
              R"({"op":"joined","room":"ABCD","actor":2,"host":1,"members":[{"actor":1,"nickname":"Ada","active":true},)"
              R"({"actor":2,"nickname":"Old","active":true}],"screen":""})");
    ada.expect<wire::Entered>();
    ada.send(event(2, net::Receivers::all, 5));
    EXPECT_EQ(ada.expectText(), R"({"op":"event","code":2,"from":1,"data":5,"seq":1})");
    EXPECT_EQ(old.expectText(), R"({"op":"event","code":2,"from":1,"data":5})");

    // A version 1 rejoin asks for no replay, whatever it carries.
    const std::string token = old.token();
    old.close();
    ada.expect<wire::MemberLeft>();
    ada.send(event(3, net::Receivers::all, 6));
    ada.expect<wire::EventArrived>();
    TestClient again("old again", relay.port());
    again.hello("Old");
    again.send(wire::RejoinRoom{"ABCD", token, 0});
    EXPECT_FALSE(again.expect<wire::Joined>().events);
    ada.expect<wire::Entered>();
    again.expectNothing(std::chrono::milliseconds(100));
}

}  // namespace

namespace {

// A version 2 host whose connection drops is coming back: it keeps the host's role while its place is kept,
// the guest's events for the host wait for it, and its screen loads still reach the guest once it is back.
// Only when its place runs out does the role pass on.
TEST(RelayVersionTwo, AHostThatDropsKeepsTheRoleUntilItsPlaceRunsOut) {
    RelayProcess relay;
    ASSERT_TRUE(relay.started());
    TestClient bo("bo", relay.port());
    bo.hello("Bo", "1", 2);
    std::string adaToken;
    {
        TestClient ada("ada", relay.port());
        ada.hello("Ada", "1", 2);
        adaToken = ada.token();
        ada.create("ABCD", 2, 60000, 60000);
        bo.join("ABCD");
        ada.expect<wire::Entered>();
    }  // the host's connection drops
    const auto away = bo.expect<wire::MemberLeft>();
    EXPECT_TRUE(away.inactive);
    bo.send(event(6, net::Receivers::host, 41));
    bo.send(wire::LoadScreen{.name = "AdPermScene"});
    bo.expectError("screen", wire::errorInvalidRequest);  // still not the guest's to load

    TestClient back("ada again", relay.port());
    back.hello("Ada", "1", 2);
    back.send(wire::RejoinRoom{"ABCD", adaToken, 0});
    const auto joined = back.expect<wire::Joined>();
    EXPECT_EQ(joined.host, 1);
    EXPECT_EQ(joined.events->replayed, 1);
    EXPECT_EQ(back.expect<wire::EventArrived>().data, net::EventPayload(std::int32_t{41}));
    bo.expect<wire::Entered>();
    back.send(wire::LoadScreen{.name = "AdPermScene"});
    bo.expectMessage(wire::ScreenChanged{.name = "AdPermScene"});
}

TEST(RelayVersionTwo, AHostWhosePlaceRunsOutHandsTheRoleToWhoeverIsThere) {
    RelayProcess relay;
    ASSERT_TRUE(relay.started());
    TestClient bo("bo", relay.port());
    bo.hello("Bo", "1", 2);
    {
        TestClient ada("ada", relay.port());
        ada.hello("Ada", "1", 2);
        ada.create("ABCD", 2, 500, 60000);
        bo.join("ABCD");
        ada.expect<wire::Entered>();
    }
    EXPECT_TRUE(bo.expect<wire::MemberLeft>().inactive);
    const auto gone = bo.expect<wire::MemberLeft>();
    EXPECT_EQ(gone.reason, wire::Departure::expired);
    EXPECT_EQ(bo.expect<wire::HostChanged>().host, 2);
    bo.send(wire::LoadScreen{.name = "AdPermScene"});
    bo.expectNothing(std::chrono::milliseconds(200));
}

}  // namespace
