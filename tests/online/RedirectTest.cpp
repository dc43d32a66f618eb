// Two relays sharing one room directory in Redis: a device that asks the wrong relay is redirected, and its
// connection follows without the room service hearing of it (no failure, no second connection report), to
// the relay that holds the room, which is where it takes its place back after a drop.

#include <gtest/gtest.h>

#include "tests/online/RoomDevice.h"
#include "tests/relay/RedisProcess.h"
#include "tests/support/InProcessRelay.h"
#include "tests/support/LossyProxy.h"

namespace {

using test::Device;

class Redirect : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::RedisProcess::available()) GTEST_SKIP() << "no redis-server on this machine";
        redis = std::make_unique<test::RedisProcess>();
        ASSERT_TRUE(redis->started());
        // A directory in use: a new one refuses creates for its first seconds (it might have lost its data).
        redis->set("pellandry:directory", "1");
        // The first relay is known by a proxy in front of it, so the test can cut whoever was sent there.
        const std::uint16_t firstPort = test::freeLoopbackPort();
        firstLink = std::make_unique<test::LossyProxy>(firstPort);
        first = startRelay(firstPort, firstLink->url());
        const std::uint16_t secondPort = test::freeLoopbackPort();
        second = startRelay(secondPort, "ws://127.0.0.1:" + std::to_string(secondPort));
        ASSERT_TRUE(first->waitForLine("redis: connected") && second->waitForLine("redis: connected"));
    }

    std::unique_ptr<test::InProcessRelay> startRelay(std::uint16_t port, const std::string& publicUrl) {
        relay::Settings settings;
        settings.redis = relay::parseRedisAddress(redis->url());
        settings.publicUrl = publicUrl;
        return std::make_unique<test::InProcessRelay>(settings, port);
    }

    static bool connect(Device& device) {
        return test::stepUntil({&device.app}, [&] { return device.reports.connected == 1; });
    }

    std::unique_ptr<test::RedisProcess> redis;
    std::unique_ptr<test::LossyProxy> firstLink;
    std::unique_ptr<test::InProcessRelay> first;
    std::unique_ptr<test::InProcessRelay> second;
};

TEST_F(Redirect, AJoinThroughTheOtherRelayEndsInTheRoomUnnoticed) {
    Device host(first->url(), "Ada");
    Device guest(second->url(), "Bo");
    ASSERT_TRUE(connect(host) && connect(guest));
    host.service().createRoom("ABCD", {2, 300000, 60000});
    ASSERT_TRUE(test::stepUntil({&host.app}, [&] { return host.reports.created == 1 || !host.reports.createFailures.empty(); }));
    ASSERT_EQ(host.reports.created, 1) << "create failed with " << host.reports.createFailures.at(0);

    guest.service().joinRoom("ABCD");
    ASSERT_TRUE(test::stepUntil({&host.app, &guest.app}, [&] { return guest.reports.joined == 1 && !host.reports.entered.empty(); }));
    EXPECT_TRUE(guest.reports.joinFailures.empty());
    EXPECT_EQ(guest.reports.connected, 1) << "the room service saw one connection";
    EXPECT_TRUE(guest.reports.disconnects.empty());
    EXPECT_EQ(guest.connection->server().url(), firstLink->url());

    host.service().raiseEvent(2, std::int32_t{1}, net::Receivers::all);
    ASSERT_TRUE(test::stepUntil({&host.app, &guest.app}, [&] { return guest.reports.events.size() == 1; }));

    // A drop goes straight back to the relay that holds the room, and what was missed comes with the place.
    firstLink->cutAll();
    ASSERT_TRUE(test::stepUntil({&host.app, &guest.app}, [&] { return !host.reports.away.empty(); }));
    host.service().raiseEvent(3, std::int32_t{4}, net::Receivers::all);
    ASSERT_TRUE(test::stepUntil({&host.app, &guest.app}, [&] { return guest.reports.reconnected == 1 && guest.reports.events.size() == 2; }));
    EXPECT_EQ(guest.connection->server().url(), firstLink->url());
}

// A draining relay still holds a room (so it has not stopped yet), and sends a new create to the other.
TEST_F(Redirect, ACreateOnADrainingRelayIsMadeOnTheOther) {
    Device keeper(second->url(), "Cy");
    Device host(second->url(), "Ada");
    ASSERT_TRUE(connect(keeper) && connect(host));
    keeper.service().createRoom("KEEP", {2, 300000, 60000});
    ASSERT_TRUE(test::stepUntil({&keeper.app}, [&] { return keeper.reports.created == 1; }));
    second->drain();
    host.service().createRoom("WXYZ", {2, 300000, 60000});
    ASSERT_TRUE(test::stepUntil({&host.app}, [&] { return host.reports.created == 1 || !host.reports.createFailures.empty(); }));
    EXPECT_TRUE(host.reports.createFailures.empty());
    EXPECT_EQ(host.connection->server().url(), firstLink->url());
    EXPECT_TRUE(host.service().isHost());
    EXPECT_EQ(host.reports.connected, 1);
}

}  // namespace
