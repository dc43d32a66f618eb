// The room logic without sockets: what each connection is told, in order, with time stepped by hand. The
// process-level tests cover the wire; these cover the rules that depend on time and on who is active,
// where a sweep that came a little late or a departure in the wrong order would go unseen over loopback.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/wire/Codec.h"
#include "relay/RoomDirectory.h"
#include "relay/Versions.h"

namespace {

namespace wire = net::wire;
using namespace std::chrono_literals;
using relay::ConnectionId;
using relay::RoomDirectory;

// Records everything the directory says as lines of text: "3 < {json}", "replaced 2", "removed ABCD expired",
// each message as a client of `protocol` would read it.
class Recorder : public relay::RoomEvents {
public:
    void deliver(const std::vector<ConnectionId>& receivers, const wire::ServerMessage& message) override {
        for (const ConnectionId receiver : receivers)
            lines.push_back(std::to_string(receiver) + " < " + wire::encode(relay::asProtocol(message, protocol)));
    }
    void replay(ConnectionId connection, const std::vector<relay::SharedText>& events) override {
        for (const relay::SharedText& event : events)
            lines.push_back(std::to_string(connection) + " <replay " + std::string(event.view()));
    }
    void replaced(ConnectionId connection) override { lines.push_back("replaced " + std::to_string(connection)); }
    void roomCreated(const relay::RoomKey& key) override { lines.push_back("created " + key.name); }
    void roomRemoved(const relay::RoomKey& key, relay::RoomRemoval removal) override {
        lines.push_back("removed " + key.name + " " + relay::removalName(removal));
    }

    // What was said since the last call.
    std::vector<std::string> take() { return std::exchange(lines, {}); }

    int protocol = 1;

private:
    std::vector<std::string> lines;
};

class RoomDirectoryTest : public testing::Test {
protected:
    RoomDirectoryTest() : rooms(relay::RoomLimits{10, 1000s, 1000s}, said) {
        for (ConnectionId id = 1; id <= 4; ++id)
            rooms.addClient(id, "1", "P" + std::to_string(id), std::string(32, static_cast<char>('a' + id)));
    }

    void create(ConnectionId id, std::int64_t playerTtlMs, std::int64_t emptyRoomTtlMs, int maxPlayers = 4) {
        ASSERT_FALSE(rooms.createRoom(id, wire::CreateRoom{"ABCD", maxPlayers, playerTtlMs, emptyRoomTtlMs}, now));
    }
    void join(ConnectionId id) { ASSERT_FALSE(rooms.joinRoom(id, wire::JoinRoom{"ABCD"}, now)); }
    std::string token(ConnectionId id) const { return std::string(32, static_cast<char>('a' + id)); }

    Recorder said;
    RoomDirectory rooms;
    relay::TimePoint now{};
};

TEST_F(RoomDirectoryTest, TheHostGoesToTheLowestActiveMemberAfterTheDepartureIsTold) {
    create(1, 60000, 60000);
    join(2);
    join(3);
    said.take();

    rooms.removeClient(1, now);  // a drop: its place is kept
    EXPECT_EQ(said.take(), (std::vector<std::string>{
                               R"(2 < {"op":"memberLeft","actor":1,"inactive":true})",
                               R"(3 < {"op":"memberLeft","actor":1,"inactive":true})",
                               R"(2 < {"op":"hostChanged","host":2})",
                               R"(3 < {"op":"hostChanged","host":2})",
                           }));

    // A member that is not the host leaves: nobody's host changes.
    ASSERT_FALSE(rooms.leaveRoom(3, wire::LeaveRoom{false}, now));
    EXPECT_EQ(said.take(), (std::vector<std::string>{
                               R"(3 < {"op":"left"})",
                               R"(2 < {"op":"memberLeft","actor":3,"inactive":false})",
                           }));
}

TEST_F(RoomDirectoryTest, WhoeverComesFirstToARoomWithNobodyActiveBecomesHost) {
    create(1, 60000, 60000);
    join(2);
    rooms.removeClient(2, now);
    rooms.removeClient(1, now);  // the host goes last: nobody is left to take over
    said.take();

    join(3);
    EXPECT_EQ(said.take(), (std::vector<std::string>{
                               R"(3 < {"op":"joined","room":"ABCD","actor":3,"host":3,"members":[)"
                               R"({"actor":1,"nickname":"P1","active":false},)"
                               R"({"actor":2,"nickname":"P2","active":false},)"
                               R"({"actor":3,"nickname":"P3","active":true}],"screen":""})",
                           }));
    // The old host taking its place back does not take the room back.
    ASSERT_FALSE(rooms.rejoinRoom(4, wire::RejoinRoom{"ABCD", token(1)}, now));
    EXPECT_THAT(said.take()[0], testing::StartsWith(R"(4 < {"op":"joined","room":"ABCD","actor":1,"host":3,"members")"));
}

TEST_F(RoomDirectoryTest, AnInactivePlaceEndsWithItsTimeToLiveAndTheRoomWithItsOwn) {
    create(1, 5000, 10000);
    join(2);
    rooms.removeClient(2, now);
    said.take();

    rooms.expire(now + 4999ms);
    EXPECT_TRUE(said.take().empty());
    rooms.expire(now + 5000ms);
    EXPECT_EQ(said.take(), (std::vector<std::string>{R"(1 < {"op":"memberLeft","actor":2,"inactive":false})"}));

    now += 6000ms;
    ASSERT_FALSE(rooms.leaveRoom(1, wire::LeaveRoom{true}, now));
    said.take();
    rooms.expire(now + 9999ms);
    EXPECT_TRUE(said.take().empty());
    rooms.expire(now + 10000ms);
    EXPECT_EQ(said.take(), (std::vector<std::string>{"removed ABCD expired"}));
    EXPECT_EQ(rooms.roomCount(), 0u);
}

TEST_F(RoomDirectoryTest, TimeThatRanOutBeforeTheSweepCountsForWhoeverAsks) {
    create(1, 5000, 10000);
    const std::string heldToken = token(1);
    rooms.removeClient(1, now);
    said.take();

    // No sweep ran, yet the room's time is up: it is gone for a join, and its name is free.
    const auto refusal = rooms.joinRoom(2, wire::JoinRoom{"ABCD"}, now + 10000ms);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->code, wire::errorNoSuchRoom);
    EXPECT_EQ(said.take(), (std::vector<std::string>{"removed ABCD expired"}));

    create(3, 5000, 10000);
    rooms.removeClient(3, now);
    said.take();
    // A place whose time ran out cannot be taken back, though the room lives on.
    const auto late = rooms.rejoinRoom(4, wire::RejoinRoom{"ABCD", token(3)}, now + 5000ms);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->code, wire::errorNoSuchRoom);
    EXPECT_EQ(rooms.roomCount(), 1u);
}

TEST_F(RoomDirectoryTest, ZeroTimesToLiveMeanAtOnce) {
    create(1, 0, 60000);
    join(2);
    said.take();
    rooms.removeClient(2, now);  // a drop, but no place is kept
    EXPECT_EQ(said.take(), (std::vector<std::string>{R"(1 < {"op":"memberLeft","actor":2,"inactive":false})"}));

    ASSERT_FALSE(rooms.leaveRoom(1, wire::LeaveRoom{false}, now));
    said.take();
    EXPECT_EQ(rooms.roomCount(), 1u);  // empty, but its own time-to-live is not 0

    join(3);
    rooms.removeClient(3, now);
    rooms.expire(now + 60000ms);
    EXPECT_EQ(said.take().back(), "removed ABCD expired");

    ASSERT_FALSE(rooms.createRoom(1, wire::CreateRoom{"EFGH", 2, 60000, 0}, now));
    rooms.removeClient(1, now);
    EXPECT_EQ(said.take().back(), "removed EFGH emptied");
}

TEST_F(RoomDirectoryTest, TheRelayCapsTheTimesToLiveARoomAsksFor) {
    RoomDirectory capped(relay::RoomLimits{10, 2s, 3s}, said);
    capped.addClient(1, "1", "P1", token(1));
    capped.addClient(2, "1", "P2", token(2));
    ASSERT_FALSE(capped.createRoom(1, wire::CreateRoom{"ABCD", 2, 2147483647, 2147483647}, now));
    ASSERT_FALSE(capped.joinRoom(2, wire::JoinRoom{"ABCD"}, now));
    capped.removeClient(2, now);
    said.take();
    capped.expire(now + 2s);
    EXPECT_EQ(said.take(), (std::vector<std::string>{R"(1 < {"op":"memberLeft","actor":2,"inactive":false})"}));
    capped.removeClient(1, now + 2s);
    capped.expire(now + 5s);
    EXPECT_EQ(said.take(), (std::vector<std::string>{"removed ABCD expired"}));
}

TEST_F(RoomDirectoryTest, ARejoinOverAnOpenConnectionMovesThePlaceWithoutADeparture) {
    create(1, 60000, 60000);
    join(2);
    said.take();

    ASSERT_FALSE(rooms.rejoinRoom(3, wire::RejoinRoom{"ABCD", token(2)}, now));
    const auto lines = said.take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "replaced 2");
    EXPECT_THAT(lines[1], testing::StartsWith(R"(3 < {"op":"joined","room":"ABCD","actor":2,"host":1)"));

    rooms.removeClient(2, now);  // the replaced connection closes: nobody hears of it
    EXPECT_TRUE(said.take().empty());
    // The place now answers to the new connection's token only.
    ASSERT_FALSE(rooms.leaveRoom(3, wire::LeaveRoom{true}, now));
    said.take();
    EXPECT_TRUE(rooms.rejoinRoom(4, wire::RejoinRoom{"ABCD", token(2)}, now));
    EXPECT_FALSE(rooms.rejoinRoom(4, wire::RejoinRoom{"ABCD", token(3)}, now));
}

TEST_F(RoomDirectoryTest, ActorNumbersAreNeverReusedAndInactivePlacesFillTheRoom) {
    create(1, 60000, 60000, 2);
    join(2);
    rooms.removeClient(2, now);
    const auto full = rooms.joinRoom(3, wire::JoinRoom{"ABCD"}, now);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->code, wire::errorRoomFull);

    ASSERT_FALSE(rooms.rejoinRoom(3, wire::RejoinRoom{"ABCD", token(2)}, now));
    ASSERT_FALSE(rooms.leaveRoom(3, wire::LeaveRoom{false}, now));
    said.take();
    join(4);
    EXPECT_THAT(said.take()[0], testing::StartsWith(R"(4 < {"op":"joined","room":"ABCD","actor":3,)"));
}

// [Version 2: numbered events, the replay on rejoin, how long a place is kept]

class ReplayTest : public RoomDirectoryTest {
protected:
    ReplayTest() { said.protocol = 2; }

    void send(ConnectionId id, int code, net::Receivers to, std::int32_t data = 0) {
        ASSERT_FALSE(rooms.sendEvent(id, wire::SendEvent{code, to, data}));
    }
    // The replay lines (and only those) of what was said since the last call.
    std::vector<std::string> replayed() {
        std::vector<std::string> lines;
        for (std::string& line : said.take())
            if (line.find(" <replay ") != std::string::npos) lines.push_back(std::move(line));
        return lines;
    }
};

TEST_F(ReplayTest, ARejoinGetsWhatItsPlaceMissedInOrderAfterJoined) {
    create(1, 60000, 60000);
    join(2);
    send(1, 2, net::Receivers::all, 10);  // seq 1: 2 has it
    rooms.removeClient(2, now);
    EXPECT_EQ(said.take().back(),
              R"(1 < {"op":"memberLeft","actor":2,"inactive":true,"ttlMs":60000,"reason":"dropped"})");
    send(1, 3, net::Receivers::all, 11);     // seq 2: for 2
    send(1, 4, net::Receivers::host, 12);    // seq 3: for the host only
    send(1, 5, net::Receivers::others, 13);  // seq 4: for 2
    said.take();

    now += 20s;
    ASSERT_FALSE(rooms.rejoinRoom(3, wire::RejoinRoom{"ABCD", token(2), 1}, now));
    EXPECT_EQ(said.take(), (std::vector<std::string>{
                               R"(3 < {"op":"joined","room":"ABCD","actor":2,"host":1,"members":[)"
                               R"({"actor":1,"nickname":"P1","active":true},{"actor":2,"nickname":"P3","active":true}],)"
                               R"("screen":"","seq":4,"replayed":2,"replayComplete":true})",
                               R"(3 <replay {"op":"event","code":3,"from":1,"data":11,"seq":2})",
                               R"(3 <replay {"op":"event","code":5,"from":1,"data":13,"seq":4})",
                               R"(1 < {"op":"entered","actor":2,"nickname":"P3"})",
                           }));
    // What comes after the replay is numbered on.
    send(1, 6, net::Receivers::all, 14);
    EXPECT_EQ(said.take().back(), R"(3 < {"op":"event","code":6,"from":1,"data":14,"seq":5})");
}

TEST_F(ReplayTest, TheReplayHoldsTheSendersOwnEventsAndNothingFromBeforeItJoined) {
    create(1, 60000, 60000);
    send(1, 2, net::Receivers::all, 1);  // before 2 joined
    join(2);
    send(2, 3, net::Receivers::all, 2);     // 2's own, lost with its connection
    send(2, 4, net::Receivers::others, 3);  // 2's own, not for 2
    rooms.removeClient(2, now);
    said.take();
    ASSERT_FALSE(rooms.rejoinRoom(3, wire::RejoinRoom{"ABCD", token(2), 0}, now));
    EXPECT_EQ(replayed(), (std::vector<std::string>{R"(3 <replay {"op":"event","code":3,"from":2,"data":2,"seq":2})"}));
}

TEST_F(ReplayTest, AScreenLoadStartsTheKeptEventsAfresh) {
    create(1, 60000, 60000);
    join(2);
    send(1, 2, net::Receivers::all, 1);
    rooms.removeClient(2, now);
    ASSERT_FALSE(rooms.loadScreen(1, wire::LoadScreen{"AdPermScene"}));
    send(1, 3, net::Receivers::all, 2);
    said.take();
    // 2 missed seq 1 and the screen load; only what followed the load comes back, and nothing is lost.
    ASSERT_FALSE(rooms.rejoinRoom(3, wire::RejoinRoom{"ABCD", token(2), 0}, now));
    const auto lines = said.take();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_THAT(lines[0], testing::HasSubstr(R"("screen":"AdPermScene","seq":2,"replayed":1,"replayComplete":true})"));
    EXPECT_EQ(lines[1], R"(3 <replay {"op":"event","code":3,"from":1,"data":2,"seq":2})");
}

TEST_F(ReplayTest, TheBoundsDropTheOldestAndTheJoinedSaysSo) {
    struct Case {
        relay::RoomLimits limits;
        std::size_t keptAfterTen;
    };
    // Every event of the ten holds one block of the same size: its text differs by a digit or two.
    const std::size_t oneEvent =
        relay::ReplayLog::heldBytesFor(wire::encode(wire::ServerMessage{wire::EventArrived{2, 1, 10, 10}}).size());
    const Case cases[] = {
        {relay::RoomLimits{10, 1000s, 1000s, 3, 32768}, 3},              // by count
        {relay::RoomLimits{10, 1000s, 1000s, 512, 4 * oneEvent}, 4},     // by bytes
    };
    for (const Case& c : cases) {
        RoomDirectory bounded(c.limits, said);
        bounded.addClient(1, "1", "P1", token(1));
        bounded.addClient(2, "1", "P2", token(2));
        bounded.addClient(3, "1", "P3", token(3));
        ASSERT_FALSE(bounded.createRoom(1, wire::CreateRoom{"ABCD", 2, 60000, 60000}, now));
        ASSERT_FALSE(bounded.joinRoom(2, wire::JoinRoom{"ABCD"}, now));
        bounded.removeClient(2, now);
        for (int i = 1; i <= 10; ++i) ASSERT_FALSE(bounded.sendEvent(1, wire::SendEvent{2, net::Receivers::all, i}));
        said.take();
        // Lost events above lastSeq: incomplete. A client that has all but the last few loses nothing.
        ASSERT_FALSE(bounded.rejoinRoom(3, wire::RejoinRoom{"ABCD", token(2), 0}, now));
        auto lines = said.take();
        EXPECT_THAT(lines[0], testing::HasSubstr(R"("seq":10,"replayed":)" + std::to_string(c.keptAfterTen) +
                                                 R"(,"replayComplete":false})"));
        EXPECT_EQ(lines[1], R"(3 <replay {"op":"event","code":2,"from":1,"data":)" +
                                std::to_string(11 - c.keptAfterTen) + R"(,"seq":)" + std::to_string(11 - c.keptAfterTen) + "}");
        bounded.removeClient(3, now);
        bounded.addClient(4, "1", "P4", std::string(32, 'f'));
        said.take();
        ASSERT_FALSE(bounded.rejoinRoom(4, wire::RejoinRoom{"ABCD", token(3), 8}, now));
        EXPECT_THAT(said.take()[0], testing::HasSubstr(R"("replayed":2,"replayComplete":true})"));
    }
}

TEST_F(ReplayTest, APlaceThatRanOutIsGoneForGoodAndAJoinedTellsTheTimeLeft) {
    create(1, 5000, 60000);
    join(2);
    rooms.removeClient(1, now);
    said.take();
    now += 1500ms;
    join(3);
    EXPECT_THAT(said.take()[0], testing::HasSubstr(R"({"actor":1,"nickname":"P1","active":false,"ttlMs":3500})"));
    rooms.expire(now + 3500ms);
    EXPECT_EQ(said.take(), (std::vector<std::string>{
                               R"(2 < {"op":"memberLeft","actor":1,"inactive":false,"reason":"expired"})",
                               R"(3 < {"op":"memberLeft","actor":1,"inactive":false,"reason":"expired"})",
                           }));
    ASSERT_FALSE(rooms.leaveRoom(3, wire::LeaveRoom{false}, now));
    EXPECT_EQ(said.take().back(), R"(2 < {"op":"memberLeft","actor":3,"inactive":false,"reason":"left"})");
}

}  // namespace
