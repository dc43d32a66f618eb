// The replay log's bound is memory: what its events hold on the heap, whatever their data said. And an
// event is written once: the text its receivers were sent is the one the log keeps and the replay sends.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/wire/Codec.h"
#include "relay/ReplayLog.h"
#include "relay/RoomDirectory.h"

namespace {

namespace wire = net::wire;
using namespace std::chrono_literals;
using relay::ReplayLog;
using relay::SharedText;

ReplayLog::Event eventOf(std::int64_t seq, std::size_t textBytes) {
    return ReplayLog::Event{SharedText(std::string(textBytes, 'x')), seq, 1, 1, net::Receivers::all};
}

TEST(ReplayLogTest, TheByteBoundCountsTheHeapEachEventHolds) {
    constexpr std::size_t bound = 12288;
    // Short texts cost their block and slot far past their length; long ones at least their length.
    for (const std::size_t textBytes : {0u, 1u, 60u, 200u, 4096u}) {
        EXPECT_GE(ReplayLog::heldBytesFor(textBytes), textBytes + sizeof(ReplayLog::Event)) << textBytes;
        ReplayLog log;
        for (std::int64_t seq = 1; seq <= 400; ++seq) log.keep(eventOf(seq, textBytes), 512, bound);
        EXPECT_LE(log.heldBytes(), bound) << textBytes;
        EXPECT_EQ(log.size(), std::min<std::size_t>(400, bound / ReplayLog::heldBytesFor(textBytes))) << textBytes;
        bool complete = true;
        const auto missed = log.missedBy(2, 0, complete);
        EXPECT_EQ(missed.size(), log.size());
        EXPECT_EQ(complete, log.size() == 400) << textBytes;
    }
}

// Keeps the buffers it is handed, to compare them.
class Buffers : public relay::RoomEvents {
public:
    void deliver(const std::vector<relay::ConnectionId>&, const wire::ServerMessage&) override {}
    void deliverEvent(const std::vector<relay::ConnectionId>&, const wire::EventArrived&,
                      const SharedText& newestForm) override {
        delivered.push_back(newestForm);
    }
    void replay(relay::ConnectionId, const std::vector<SharedText>& events) override {
        replayed.insert(replayed.end(), events.begin(), events.end());
    }
    void replaced(relay::ConnectionId) override {}
    void roomCreated(const relay::RoomKey&) override {}
    void roomRemoved(const relay::RoomKey&, relay::RoomRemoval) override {}

    std::vector<SharedText> delivered;
    std::vector<SharedText> replayed;
};

TEST(ReplayLogTest, TheReplaySendsTheVeryTextTheReceiversWereSent) {
    Buffers buffers;
    relay::RoomDirectory rooms(relay::RoomLimits{10, 1000s, 1000s}, buffers);
    const auto now = std::chrono::steady_clock::time_point{} + 1h;
    const std::string host(32, 'a');
    const std::string guest(32, 'b');
    rooms.addClient(1, "1", "P1", host, 2);
    rooms.addClient(2, "1", "P2", guest, 2);
    ASSERT_FALSE(rooms.createRoom(1, wire::CreateRoom{"ABCD", 2, 60000, 60000}, now));
    ASSERT_FALSE(rooms.joinRoom(2, wire::JoinRoom{"ABCD"}, now));
    ASSERT_FALSE(rooms.sendEvent(1, wire::SendEvent{3, net::Receivers::all, std::vector<std::string>{"SA", "H10"}}));
    rooms.removeClient(2, now);
    rooms.addClient(3, "1", "P2", std::string(32, 'c'), 2);
    ASSERT_FALSE(rooms.rejoinRoom(3, wire::RejoinRoom{"ABCD", guest, 0}, now));

    ASSERT_EQ(buffers.delivered.size(), 1u);
    ASSERT_EQ(buffers.replayed.size(), 1u);
    EXPECT_EQ(buffers.replayed[0].view().data(), buffers.delivered[0].view().data());
    EXPECT_EQ(buffers.replayed[0].view(), R"({"op":"event","code":3,"from":1,"data":["SA","H10"],"seq":1})");
}

}  // namespace
