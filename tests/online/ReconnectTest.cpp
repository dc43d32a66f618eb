// A connection that drops in a room and comes back: the waits between attempts, the place taken back with
// what was missed, what was sent meanwhile, and the end when the place is gone. The guest reaches the relay
// through a LossyProxy, which cuts, resets and refuses its connections when the test says.

#include <gtest/gtest.h>

#include <chrono>

#include "net/Reconnect.h"
#include "net/WebSocketConnection.h"
#include "tests/online/RoomDevice.h"
#include "tests/support/InProcessRelay.h"
#include "tests/support/LossyProxy.h"

namespace {

using namespace std::chrono_literals;
using test::Device;

// [Schedule] 0.5 s doubling to at most 16 s, the last wait cut to end with the place, none after it.
TEST(ReconnectSchedule, WaitsDoubleUpToTheLongestAndEndWithThePlace) {
    const net::ReconnectSchedule schedule{.placeKeptFor = 60s};
    struct Case {
        int attempt;
        std::chrono::milliseconds sinceDrop;
        std::optional<std::chrono::milliseconds> wait;
    };
    const Case cases[] = {
        {0, 0ms, 500ms},      {1, 500ms, 1000ms},   {2, 1500ms, 2000ms},  {3, 3500ms, 4000ms},
        {4, 7500ms, 8000ms},  {5, 15500ms, 16000ms}, {6, 31500ms, 16000ms}, {40, 40000ms, 16000ms},
        {7, 50000ms, 10000ms},  // cut to the end of the place
        {8, 60000ms, std::nullopt}, {0, 61000ms, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("attempt " + std::to_string(c.attempt) + " at " + std::to_string(c.sinceDrop.count()) + " ms");
        EXPECT_EQ(schedule.waitBefore(c.attempt, c.sinceDrop), c.wait);
    }
    EXPECT_EQ((net::ReconnectSchedule{.placeKeptFor = 0ms}.waitBefore(0, 0ms)), std::nullopt) << "no place is kept";
}

// A room server that looks gone gets five seconds from the drop, or the place's time when that is shorter.
TEST(ReconnectSchedule, AServerThatLooksGoneIsGivenSecondsNotThePlace) {
    struct Case {
        std::chrono::milliseconds placeKeptFor;
        int attempt;
        std::chrono::milliseconds sinceDrop;
        std::optional<std::chrono::milliseconds> wait;
    };
    const Case cases[] = {
        {300s, 0, 0ms, 500ms},   {300s, 2, 1500ms, 2000ms}, {300s, 3, 3500ms, 1500ms},  // cut to end at 5 s
        {300s, 4, 5000ms, std::nullopt}, {2s, 1, 500ms, 1000ms}, {2s, 2, 1500ms, 500ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("attempt " + std::to_string(c.attempt) + " at " + std::to_string(c.sinceDrop.count()) + " ms");
        EXPECT_EQ((net::ReconnectSchedule{.placeKeptFor = c.placeKeptFor}.waitBefore(c.attempt, c.sinceDrop, true)), c.wait);
    }
}

class Reconnect : public ::testing::Test {
protected:
    test::InProcessRelay relay;
    test::LossyProxy guestLink{relay.boundPort()};
    Device host{relay.url(), "Ada"};
    Device guest{guestLink.url(), "Bo"};

    bool step(const std::function<bool()>& done, double seconds = 10) {
        return test::stepUntil({&host.app, &guest.app}, done, seconds);
    }

    void meet(std::int32_t playerTtlMs = 300000) {
        ASSERT_TRUE(step([&] { return host.reports.connected && guest.reports.connected; }));
        host.service().createRoom("ABCD", {2, playerTtlMs, 60000});
        ASSERT_TRUE(step([&] { return host.reports.created == 1; }));
        guest.service().joinRoom("ABCD");
        ASSERT_TRUE(step([&] { return guest.reports.joined && !host.reports.entered.empty(); }));
    }
};

TEST_F(Reconnect, ACutInARoomIsTakenBackWithWhatWasMissedAndWhatWasSentMeanwhile) {
    meet();
    host.service().raiseEvent(2, std::int32_t{1}, net::Receivers::all);
    ASSERT_TRUE(step([&] { return guest.reports.events.size() == 1; }));

    guestLink.setRefusing(true);
    guestLink.cutAll();
    ASSERT_TRUE(step([&] { return !guest.reports.interruptions.empty() && !host.reports.away.empty(); }));
    EXPECT_TRUE(guest.service().inRoom()) << "the room is kept while the place is taken back";
    EXPECT_TRUE(guest.service().reconnecting());
    EXPECT_TRUE(guest.reports.disconnects.empty());
    const net::Member away = host.reports.away.at(0);
    EXPECT_EQ(away.number, 2);
    EXPECT_NEAR(away.placeKeptUntil - host.app.clock().realTime, 300, 1) << "the relay says how long the place is kept";
    ASSERT_NE(host.service().findMember(2), nullptr) << "an absent member is still a member";
    EXPECT_TRUE(host.service().findMember(2)->isInactive);

    // Both sides go on: the host's events wait in the room, the guest's in its connection.
    host.service().raiseEvent(3, std::int32_t{7}, net::Receivers::all);
    host.service().raiseEvent(5, std::monostate{}, net::Receivers::others);
    guest.service().raiseEvent(6, std::monostate{}, net::Receivers::others);
    guestLink.setRefusing(false);
    ASSERT_TRUE(step([&] { return guest.reports.reconnected == 1 && guest.reports.events.size() == 3 && !host.reports.returned.empty(); }));
    std::vector<int> guestSaw;
    for (const auto& e : guest.reports.events) guestSaw.push_back(e.code * 10 + e.sender);
    EXPECT_EQ(guestSaw, (std::vector<int>{21, 31, 51})) << "each event once, in the room's order";
    ASSERT_TRUE(step([&] { return host.reports.events.size() == 3; }));
    EXPECT_EQ(host.reports.events.back().code, 6) << "sent while away, delivered after the rejoin";
    EXPECT_EQ(guest.service().localMember()->number, 2) << "the same place";
    EXPECT_FALSE(host.service().findMember(2)->isInactive);
    EXPECT_EQ(guest.connection->reconnectAttempts(), 0);
}

// [Backoff] While the network refuses, each attempt waits twice as long as the one before (0.5 s, 1 s, 2 s,
// ... for a game; 50 ms, 100 ms, 200 ms here): three attempts take at least 350 ms, and the next one after
// the network is back takes the place again.
TEST_F(Reconnect, AttemptsWaitLongerEachTimeUntilTheNetworkIsBack) {
    guest.connection->setReconnectWaits(50ms, 400ms);
    meet();
    guestLink.setRefusing(true);
    const int takenBefore = guestLink.connectionsTaken();
    const auto cut = std::chrono::steady_clock::now();
    guestLink.resetAll();
    ASSERT_TRUE(step([&] { return guestLink.connectionsTaken() >= takenBefore + 3; }, 20));
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - cut).count();
    EXPECT_GE(waited, 0.05 + 0.1 + 0.2 - 0.01);
    EXPECT_GE(guest.connection->reconnectAttempts(), 3);
    EXPECT_EQ(guest.reports.reconnected, 0);

    guestLink.setRefusing(false);
    // The host hears of the return from the relay after the guest has its place back, not with it.
    ASSERT_TRUE(step([&] { return guest.reports.reconnected == 1 && !host.reports.returned.empty(); }, 20));
    EXPECT_TRUE(guest.reports.disconnects.empty());
    EXPECT_EQ(host.reports.returned.size(), 1u);
}

// [The end] A place the room gave up is not taken back: the rejoin is refused and the connection ends,
// and the one who stayed hears that the other is gone for good.
TEST_F(Reconnect, APlaceThatRanOutEndsTheConnectionAndTheOtherIsToldItIsGone) {
    guest.connection->setReconnectWaits(50ms, 400ms);  // the attempt after the network is back comes soon
    meet(1000);
    guestLink.setRefusing(true);
    guestLink.cutAll();
    ASSERT_TRUE(step([&] { return !host.reports.departed.empty(); }));
    EXPECT_EQ(host.reports.departed.at(0).number, 2);
    EXPECT_EQ(host.service().findMember(2), nullptr);
    guestLink.setRefusing(false);
    ASSERT_TRUE(step([&] { return !guest.reports.disconnects.empty(); }, 20));
    EXPECT_FALSE(guest.service().inRoom());
    EXPECT_FALSE(guest.service().reconnecting());
    EXPECT_EQ(guest.reports.reconnected, 0);
    EXPECT_TRUE(guest.app.log().contains("Gave up taking the place in room ABCD back"));
}

// The host of a room with a short time-to-live knows it, and stops trying once it is over.
TEST_F(Reconnect, TheCreatorStopsTryingWhenItsRoomsTimeToLiveIsOver) {
    test::LossyProxy hostLink{relay.boundPort()};
    Device creator{hostLink.url(), "Cy"};
    ASSERT_TRUE(test::stepUntil({&creator.app}, [&] { return creator.reports.connected == 1; }));
    creator.service().createRoom("WXYZ", {2, 1200, 60000});
    ASSERT_TRUE(test::stepUntil({&creator.app}, [&] { return creator.reports.created == 1; }));
    hostLink.setRefusing(true);
    hostLink.cutAll();
    ASSERT_TRUE(test::stepUntil({&creator.app}, [&] { return !creator.reports.disconnects.empty(); }, 10));
    EXPECT_EQ(creator.reports.interruptions.size(), 1u);
    EXPECT_LE(creator.connection->reconnectAttempts(), 3) << "0.5 s, then what is left of 1.2 s";
}

// Leaving while the place is being taken back ends the attempts, and the room is left at once.
TEST_F(Reconnect, LeavingWhileReconnectingEndsTheAttempts) {
    meet();
    guestLink.setRefusing(true);
    guestLink.cutAll();
    ASSERT_TRUE(step([&] { return guest.service().reconnecting(); }));
    guest.service().leaveRoom(true);
    ASSERT_TRUE(step([&] { return guest.reports.left == 1; }));
    const int taken = guestLink.connectionsTaken();
    test::stepFor({&guest.app}, 1.2);
    EXPECT_EQ(guestLink.connectionsTaken(), taken) << "no attempt after the leave";
    EXPECT_FALSE(guest.service().reconnecting());
}

// The relay hands the host's role on as soon as the host drops; the game's host stays the host while its
// place is kept and after it is back, and what the guest sends to the host still reaches it.
TEST_F(Reconnect, AHostThatDropsAndReturnsIsStillTheHost) {
    test::LossyProxy hostLink{relay.boundPort()};
    Device ada{hostLink.url(), "Ada"};
    Device bo{relay.url(), "Bo"};
    const auto both = [&](const std::function<bool()>& done) { return test::stepUntil({&ada.app, &bo.app}, done); };
    ASSERT_TRUE(both([&] { return ada.reports.connected && bo.reports.connected; }));
    ada.service().createRoom("HOST", {2, 300000, 60000});
    ASSERT_TRUE(both([&] { return ada.reports.created == 1; }));
    bo.service().joinRoom("HOST");
    ASSERT_TRUE(both([&] { return bo.reports.joined == 1 && !ada.reports.entered.empty(); }));

    hostLink.cutAll();
    ASSERT_TRUE(both([&] { return !bo.reports.away.empty(); }));
    test::stepFor({&bo.app}, 0.1);  // the relay's word that the role moved comes after the departure
    EXPECT_FALSE(bo.service().isHost());
    EXPECT_TRUE(bo.service().findMember(1)->isHost);
    ASSERT_TRUE(both([&] { return ada.reports.reconnected == 1 && !bo.reports.returned.empty(); }));
    EXPECT_TRUE(ada.service().isHost());
    EXPECT_FALSE(bo.service().isHost());

    bo.service().raiseEvent(4, std::monostate{}, net::Receivers::host);
    ASSERT_TRUE(both([&] { return !ada.reports.events.empty(); }));
    EXPECT_EQ(ada.reports.events.back().code, 4);
    EXPECT_EQ(ada.reports.events.back().sender, 2);
    test::stepFor({&ada.app, &bo.app}, 0.2);
    EXPECT_TRUE(bo.reports.events.empty()) << "the guest is not the host, whatever the relay thinks";
}

}  // namespace
