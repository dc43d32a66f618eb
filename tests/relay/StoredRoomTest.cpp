// A room's state as the relay keeps it in Redis: the changes one directory hands over, applied as the store's
// script applies them, and taken on by another directory, must give every place back what it would have had
// from the first: its replay, the completeness of it, its token (by hash only), the host and who is away.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "net/wire/Codec.h"
#include "relay/RoomDirectory.h"
#include "relay/StoredRoom.h"
#include "relay/TokenHash.h"

namespace {

namespace wire = net::wire;
using namespace std::chrono_literals;
using relay::ConnectionId;
using relay::RoomDirectory;

class Said : public relay::RoomEvents {
public:
    void deliver(const std::vector<ConnectionId>& receivers, const wire::ServerMessage& message) override {
        for (const ConnectionId receiver : receivers) lines.push_back(std::to_string(receiver) + " < " + wire::encode(message));
    }
    void replay(ConnectionId connection, const std::vector<relay::SharedText>& events) override {
        for (const relay::SharedText& event : events)
            lines.push_back(std::to_string(connection) + " <replay " + std::string(event.view()));
    }
    void replaced(ConnectionId) override {}
    void roomCreated(const relay::RoomKey&) override {}
    void roomRemoved(const relay::RoomKey& key, relay::RoomRemoval) override { lines.push_back("removed " + key.name); }
    void roomStateChanged() override { ++changedCalls; }

    std::vector<std::string> take() { return std::exchange(lines, {}); }
    int changedCalls = 0;

private:
    std::vector<std::string> lines;
};

// What Redis holds of one room, changed as RoomStore's write script changes it.
struct FakeStore {
    std::optional<std::string> room;
    std::int64_t seq = 0;
    std::vector<std::string> events;
    bool exists = false;

    void apply(const relay::RoomChange& change) {
        if (change.removed) {
            *this = FakeStore{};
            return;
        }
        ASSERT_TRUE(change.whole || exists) << "a change that follows on from a state that is not there";
        if (change.whole) events.clear();
        if (change.room) room = change.room;
        seq = change.lastSeq;
        exists = true;
        for (const relay::ReplayLog::Event& event : change.events) events.push_back(relay::eventText(event));
        if (events.size() > change.keptEvents) events.erase(events.begin(), events.end() - change.keptEvents);
    }

    std::optional<relay::StoredRoom> load() const {
        if (!exists || !room) return std::nullopt;
        std::optional<relay::StoredRoom> stored = relay::parseRoomText(*room);
        if (!stored) return std::nullopt;
        stored->lastSeq = std::max(stored->lastSeq, seq);
        for (const std::string& text : events) {
            std::optional<relay::ReplayLog::Event> event = relay::parseEventText(text);
            if (!event) return std::nullopt;
            stored->events.push_back(std::move(*event));
        }
        return stored;
    }
};

class StoredRoomTest : public testing::Test {
protected:
    StoredRoomTest() : first(limits(), said), second(limits(), saidAfter) {
        first.trackChanges();
        for (ConnectionId id = 1; id <= 2; ++id) first.addClient(id, "1", "P" + std::to_string(id), token(id), 2);
    }
    static relay::RoomLimits limits() { return relay::RoomLimits{10, 1000s, 1000s, 3, 12288, 60s}; }
    static std::string token(ConnectionId id) { return std::string(32, static_cast<char>('a' + id)); }

    void send(ConnectionId from, net::Receivers to, int code) {
        ASSERT_FALSE(first.sendEvent(from, wire::SendEvent{code, to, {}}));
    }
    void store() {
        for (const relay::RoomChange& change : first.takeChanges(now, wallMs)) fake.apply(change);
    }
    // The first relay died: the second takes the room on from what Redis holds, at `later`.
    void takeOver(relay::TimePoint later) {
        std::optional<relay::StoredRoom> stored = fake.load();
        ASSERT_TRUE(stored);
        ASSERT_TRUE(second.restoreRoom(key, std::move(*stored), later, wallMs + (later - now) / 1ms));
    }

    const relay::RoomKey key{"1", "ABCD"};
    Said said;
    Said saidAfter;
    RoomDirectory first;
    RoomDirectory second;
    FakeStore fake;
    relay::TimePoint now{};
    std::int64_t wallMs = 1'700'000'000'000;
};

TEST_F(StoredRoomTest, APlaceTakenBackOnTheOtherRelayGetsTheReplayItWouldHaveHadThere) {
    ASSERT_FALSE(first.createRoom(1, wire::CreateRoom{"ABCD", 2, 300000, 60000}, now));
    ASSERT_FALSE(first.joinRoom(2, wire::JoinRoom{"ABCD"}, now));
    store();
    send(1, net::Receivers::all, 10);     // 1
    send(2, net::Receivers::host, 11);    // 2: to the host, actor 1
    store();  // written in two goes: the second follows on from the first
    send(1, net::Receivers::others, 12);  // 3
    send(2, net::Receivers::all, 13);     // 4
    send(1, net::Receivers::all, 14);     // 5: the bound (3) lets 1 and 2 go
    store();
    EXPECT_EQ(fake.events.size(), 3u);

    // The tokens are kept only as their hashes.
    ASSERT_TRUE(fake.room);
    for (ConnectionId id = 1; id <= 2; ++id) EXPECT_EQ(fake.room->find(token(id)), std::string::npos);

    takeOver(now + 2s);
    second.addClient(7, "1", "Bo", token(7), 2);
    second.addClient(8, "1", "Ada", token(8), 2);
    EXPECT_TRUE(second.rejoinRoom(7, wire::RejoinRoom{"ABCD", token(8)}, now + 2s)) << "a token of no place";
    saidAfter.take();

    // Actor 2 had events 1..2 (1 and the host's 2 are not its own to get: 2 went to the host): it missed 3 to 5,
    // of which 3 (to the others, from 1) and 4, 5 (to all) are its.
    ASSERT_FALSE(second.rejoinRoom(7, wire::RejoinRoom{"ABCD", token(2), 2}, now + 2s));
    std::vector<std::string> lines = saidAfter.take();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find(R"("actor":2,"host":1)"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(R"("actor":1,"nickname":"P1","active":false,"ttlMs":300000)"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(R"("seq":5,"replayed":3)"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(R"("code":12)"), std::string::npos) << lines[1];
    EXPECT_NE(lines[3].find(R"("code":14)"), std::string::npos) << lines[3];

    // The host, back from 0, has lost what the bound dropped (1 and 2), and is told so: 4 and 5 come back.
    ASSERT_FALSE(second.rejoinRoom(8, wire::RejoinRoom{"ABCD", token(1), 0}, now + 2s));
    lines = saidAfter.take();
    EXPECT_NE(lines[0].find(R"("seq":5,"replayed":2,"replayComplete":false)"), std::string::npos) << lines[0];
    // The next event is numbered on from the stored ones.
    ASSERT_FALSE(second.sendEvent(8, wire::SendEvent{15, net::Receivers::all, {}}));
    EXPECT_NE(saidAfter.take().back().find(R"("seq":6)"), std::string::npos);
}

TEST_F(StoredRoomTest, AScreenLoadAndTheRoomsEndReachTheStore) {
    ASSERT_FALSE(first.createRoom(1, wire::CreateRoom{"ABCD", 2, 300000, 0}, now));
    ASSERT_FALSE(first.joinRoom(2, wire::JoinRoom{"ABCD"}, now));
    send(1, net::Receivers::all, 10);
    store();
    EXPECT_EQ(said.changedCalls, 1) << "one notice per batch of changes";
    ASSERT_FALSE(first.loadScreen(1, wire::LoadScreen{"Game"}));
    send(1, net::Receivers::all, 11);
    store();
    EXPECT_EQ(fake.events.size(), 1u) << "a screen load starts the kept events afresh";
    const std::optional<relay::StoredRoom> stored = fake.load();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->screen, "Game");
    EXPECT_EQ(stored->keptSince, 1);
    EXPECT_EQ(stored->lastSeq, 2);

    ASSERT_FALSE(first.leaveRoom(2, wire::LeaveRoom{false}, now));
    ASSERT_FALSE(first.leaveRoom(1, wire::LeaveRoom{false}, now));
    store();
    EXPECT_FALSE(fake.exists) << "a room that ended here ends in Redis";
}

TEST_F(StoredRoomTest, MembersThatWereHeldWhenTheRelayDiedAreAwayAndTheRoomWaitsForThem) {
    ASSERT_FALSE(first.createRoom(1, wire::CreateRoom{"ABCD", 2, 300000, 0}, now));
    ASSERT_FALSE(first.joinRoom(2, wire::JoinRoom{"ABCD"}, now));
    store();
    takeOver(now + 1s);
    // Even a room that ends when emptied waits for its members to come back after its relay died.
    second.expire(now + 1s + relay::restoredRoomGrace - 1ms);
    EXPECT_EQ(second.roomCount(), 1u);
    second.expire(now + 1s + relay::restoredRoomGrace);
    EXPECT_EQ(second.roomCount(), 0u);
}

TEST(StoredRoomText, WhatIsNotARoomsStoredFormIsRefused) {
    relay::StoredRoom room;
    room.nextActor = 3;
    room.lastSeq = 4;
    room.members = {{1, "Ada", relay::hashToken("t1"), true, 0, 0, 2, false}, {2, "Bo", relay::hashToken("t2"), false, 5, 0, 2, false}};
    const std::string good = relay::roomText(room);
    ASSERT_TRUE(relay::parseRoomText(good));
    EXPECT_EQ(relay::parseRoomText(good)->members.at(1).tokenHash, relay::hashToken("t2"));

    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    for (const std::string& bad : {std::string(), std::string("{}"), std::string("[1]"), good.substr(0, good.size() - 1),
                                   replaced(R"("actor":2)", R"("actor":1)"),      // members out of order
                                   replaced(R"("actor":2)", R"("actor":3)"),      // an actor not yet given
                                   replaced(R"("keptSince":0)", R"("keptSince":5)"),
                                   replaced(R"("maxPlayers":2)", R"("maxPlayers":"2")"),
                                   replaced(R"("tokenHash":")", R"("tokenHash":"0)")})
        EXPECT_FALSE(relay::parseRoomText(bad)) << bad;

    relay::ReplayLog::Event event{relay::SharedText(R"({"op":"event"})"), 7, 1, 1, net::Receivers::others};
    const std::optional<relay::ReplayLog::Event> back = relay::parseEventText(relay::eventText(event));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->seq, 7);
    EXPECT_EQ(back->to, net::Receivers::others);
    EXPECT_EQ(back->text.view(), R"({"op":"event"})");
    for (const char* bad : {"", "7 1 1 2", "7 1 1 3\n{}", "0 1 1 0\n{}", "7 1 x 0\n{}", "7 1 1 0 9\n{}"})
        EXPECT_FALSE(relay::parseEventText(bad)) << bad;
}

}  // namespace
