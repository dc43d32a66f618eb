// The room service online: two devices' WebSocket connections on a relay over loopback, seen through the
// reports the game listens to.

#include <gtest/gtest.h>

#include "net/Multiplayer.h"
#include "net/RoomListener.h"
#include "tests/online/OnlineDevices.h"
#include "tests/online/RoomDevice.h"
#include "tests/support/InProcessRelay.h"
#include "tests/support/QuietDevice.h"

namespace {

using namespace std::string_literals;
using test::Device;
using test::Reports;

// Drives the room service of several devices against a relay run by the test itself and checks
// what each side is told. A test acts through a device's service, steps the listed apps with
// stepUntil until their reports show the outcome, and only then reads the reports and the
// service's state. gtest builds a new fixture for each test, so every one starts with an empty
// relay where the name ABCD is free. The tests of disconnect causes stay outside the fixture,
// because they need a relay that is gone, full or started late.
class RoomConnection : public ::testing::Test {
protected:
    test::InProcessRelay relay;

    // Host and guest connected, the host's room "ABCD" created and the guest in it.
    void meet(Device& host, Device& guest) {
        // The ASSERT macros return from the function they stand in, which is why this helper
        // returns void.
        ASSERT_TRUE(test::stepUntil({&host.app, &guest.app}, [&] { return host.reports.connected && guest.reports.connected; }));
        // The 2 is the number of places, so a third device finds the room full; 300000 is how long
        // a dropped player's place is kept, in milliseconds.
        host.service().createRoom("ABCD", {2, 300000, 60000});
        // The join must wait for this report, or it could reach the relay before the room exists.
        ASSERT_TRUE(test::stepUntil({&host.app}, [&] { return host.reports.created == 1; }));
        guest.service().joinRoom("ABCD");
        // Waits for both views of the join, so that a test can read the guest's own member and the
        // host's first entered report straight away.
        ASSERT_TRUE(test::stepUntil({&host.app, &guest.app}, [&] { return guest.reports.joined && !host.reports.entered.empty(); }));
    }
};

TEST_F(RoomConnection, TwoDevicesMeetNumberedInJoiningOrderWithTheCreatorAsHost) {
    Device host(relay.url(), "Ada");
    Device guest(relay.url(), "Bo");
    meet(host, guest);

    EXPECT_TRUE(host.service().isHost());
    EXPECT_FALSE(guest.service().isHost());
    ASSERT_NE(guest.service().localMember(), nullptr);
    EXPECT_EQ(guest.service().localMember()->number, 2);
    ASSERT_NE(guest.service().findMember(1), nullptr);
    EXPECT_EQ(guest.service().findMember(1)->nickname, "Ada");
    EXPECT_TRUE(guest.service().findMember(1)->isHost);
    EXPECT_EQ(host.reports.entered.at(0).textForm(), "Bo (#2)");
    EXPECT_EQ(host.service().roomName(), "ABCD");
}

TEST_F(RoomConnection, EventsReachTheirReceiversInOrderWithTheSendersNumber) {
    Device host(relay.url(), "Ada");
    Device guest(relay.url(), "Bo");
    meet(host, guest);

    host.service().raiseEvent(1, std::vector<std::string>{"SA", "H10"}, net::Receivers::all);
    host.service().raiseEvent(2, std::int32_t{2}, net::Receivers::all);
    guest.service().raiseEvent(6, std::monostate{}, net::Receivers::others);
    guest.service().raiseEvent(4, std::monostate{}, net::Receivers::host);
    // Receivers::all includes the sender and Receivers::others does not: the host gets its own 1
    // and 2 plus the guest's 6 and 4, which makes four, and the guest gets only 1 and 2.
    ASSERT_TRUE(test::stepUntil({&host.app, &guest.app}, [&] {
        return host.reports.events.size() == 4 && guest.reports.events.size() == 2;
    }));
    // Code and sender are packed into one number to compare both at once: event 6 from member 2
    // becomes 62. This holds while member numbers have one digit.
    std::vector<int> hostSaw, guestSaw;
    for (const auto& e : host.reports.events) hostSaw.push_back(e.code * 10 + e.sender);
    for (const auto& e : guest.reports.events) guestSaw.push_back(e.code * 10 + e.sender);
    EXPECT_EQ(guestSaw, (std::vector<int>{11, 21}));
    // The guest's two events come after the host's own, or between them; each sender's order holds.
    EXPECT_EQ(std::count(hostSaw.begin(), hostSaw.end(), 62) + std::count(hostSaw.begin(), hostSaw.end(), 42), 2);
    EXPECT_LT(std::find(hostSaw.begin(), hostSaw.end(), 11), std::find(hostSaw.begin(), hostSaw.end(), 21));
    EXPECT_LT(std::find(hostSaw.begin(), hostSaw.end(), 62), std::find(hostSaw.begin(), hostSaw.end(), 42));
    // The wait above guarantees that events[0] exists. std::get throws if the content arrived as
    // another type, so this checks the type as well as the cards.
    EXPECT_EQ(std::get<std::vector<std::string>>(guest.reports.events[0].content), (std::vector<std::string>{"SA", "H10"}));
}

TEST_F(RoomConnection, TheHostsScreenLoadBringsTheGuestAlong) {
    Device host(relay.url(), "Ada");
    Device guest(relay.url(), "Bo");
    meet(host, guest);
    host.service().loadScreen("Table");
    ASSERT_TRUE(test::stepUntil({&host.app, &guest.app}, [&] { return guest.app.activeScreenName() == "Table"; }));

    // The host goes for good; a device that joins after that still follows the room's screen.
    host.service().leaveRoom(false);
    // The relay names the successor in a message of its own after the departure, which may come a frame later.
    ASSERT_TRUE(test::stepUntil({&host.app, &guest.app},
                                [&] { return !guest.reports.departed.empty() && guest.service().isHost(); }))
        << "no departure, or the one who stayed is not the host's successor";
    // The host's leaving freed one of the two places, so this join can succeed. Only the late
    // device is stepped from here on; the guest's app takes no part in handing over the screen.
    Device late(relay.url(), "Cy");
    ASSERT_TRUE(test::stepUntil({&late.app}, [&] { return late.reports.connected == 1; }));
    late.service().joinRoom("ABCD");
    ASSERT_TRUE(test::stepUntil({&late.app}, [&] { return late.app.activeScreenName() == "Table"; }));
}

TEST_F(RoomConnection, RoomFailuresCarryTheRelaysCodes) {
    Device host(relay.url(), "Ada");
    Device guest(relay.url(), "Bo");
    Device third(relay.url(), "Cy");
    meet(host, guest);
    ASSERT_TRUE(test::stepUntil({&third.app}, [&] { return third.reports.connected == 1; }));

    third.service().joinRoom("ABCD");
    ASSERT_TRUE(test::stepUntil({&third.app}, [&] { return !third.reports.joinFailures.empty(); }));
    EXPECT_EQ(third.reports.joinFailures.back(), net::errorRoomFull);
    third.service().joinRoom("WXYZ");
    // The first refusal is still in the list, so the wait is for a second entry; a check for a
    // non-empty list would pass at once.
    ASSERT_TRUE(test::stepUntil({&third.app}, [&] { return third.reports.joinFailures.size() == 2; }));
    EXPECT_EQ(third.reports.joinFailures.back(), net::errorGameDoesNotExist);
    // ABCD still has both its members, so the name is taken and the zeros in these options never
    // come into use.
    third.service().createRoom("ABCD", {2, 0, 0});
    ASSERT_TRUE(test::stepUntil({&third.app}, [&] { return !third.reports.createFailures.empty(); }));
    EXPECT_EQ(third.reports.createFailures.back(), net::errorRoomNameTaken);
}

TEST_F(RoomConnection, LeavingKeepsTheConnectionAndReportsTheMasterServerAgain) {
    Device host(relay.url(), "Ada");
    Device guest(relay.url(), "Bo");
    meet(host, guest);
    // Passing true leaves with the option to return, which is why the guest sees the departed
    // member marked inactive.
    host.service().leaveRoom(true);
    ASSERT_TRUE(test::stepUntil({&host.app, &guest.app}, [&] { return host.reports.left == 1 && !guest.reports.departed.empty(); }));
    // The first report came in meet, the second with the return from the room.
    EXPECT_EQ(host.reports.connected, 2);
    EXPECT_TRUE(host.service().isConnected());
    EXPECT_FALSE(host.service().inRoom());
    EXPECT_TRUE(guest.reports.departed.at(0).isInactive);
    EXPECT_EQ(guest.reports.departed.at(0).number, 1);
}

// [Disconnect causes] how the lobby tells a missing server, a full one and one that went away.
TEST(RoomConnectionCauses, ANameThatDoesNotResolveOrAClosedPortFailsTheConnectionAttempt) {
    unsigned short closedPort = 0;
    {
        // Binding a relay and destroying it at the end of the block yields a port that was just
        // free and has no listener now.
        test::InProcessRelay gone;
        closedPort = gone.boundPort();
    }
    // The .invalid domain is reserved and never resolves. The s suffix makes both entries
    // std::string, which the braced list needs to deduce its type.
    for (const std::string& url : {"ws://127.0.0.1:" + std::to_string(closedPort), "ws://no-such-host.invalid:4121"s}) {
        SCOPED_TRACE(url);
        Device device(url, "Ada");
        ASSERT_TRUE(test::stepUntil({&device.app}, [&] { return !device.reports.disconnects.empty(); }, 15));
        EXPECT_EQ(device.reports.disconnects.at(0), net::DisconnectCause::exceptionOnConnect);
    }
}

TEST(RoomConnectionCauses, ARelayAtCapacityAndARelayThatStopsAreToldApart) {
    relay::Settings settings;
    settings.maxConnections = 1;
    // Held by pointer so that the test can stop the relay midway while the first device is still
    // connected.
    auto relay = std::make_unique<test::InProcessRelay>(settings);
    Device first(relay->url(), "Ada");
    // The first device must hold the only slot before the second is built, or either of them could
    // be the one refused.
    ASSERT_TRUE(test::stepUntil({&first.app}, [&] { return first.reports.connected == 1; }));
    Device second(relay->url(), "Bo");
    ASSERT_TRUE(test::stepUntil({&second.app}, [&] { return !second.reports.disconnects.empty(); }));
    EXPECT_EQ(second.reports.disconnects.at(0), net::DisconnectCause::maxConcurrentUsers);

    relay.reset();
    ASSERT_TRUE(test::stepUntil({&first.app}, [&] { return !first.reports.disconnects.empty(); }));
    EXPECT_EQ(first.reports.disconnects.at(0), net::DisconnectCause::disconnectByServer);
    EXPECT_FALSE(first.service().isConnected());
}

// [Fallback] A game given no server starts one of its own when nothing answers: the connection asks its
// hook once, and tries again when the hook says a server has just been started.
TEST(RoomConnectionCauses, AnUnreachableServerAsksTheHookOnceAndTriesAgain) {
    unsigned short port = 0;
    {
        test::InProcessRelay gone;
        port = gone.boundPort();
    }
    // Declared before the app, as are port and asked, because the hook refers to all three: locals
    // are destroyed in reverse order, so they outlive the app.
    std::unique_ptr<test::InProcessRelay> started;
    int asked = 0;
    engine::App app(test::quietOptions());
    app.provide<net::Multiplayer>(std::make_shared<net::Multiplayer>(app));
    Reports reports;
    net::multiplayer(app).addListener(reports);
    auto connection = std::make_unique<net::WebSocketConnection>(
        net::multiplayer(app), *net::wire::parseServerAddress("ws://127.0.0.1:" + std::to_string(port)));
    // The hook has to be set before the connection is moved into the room service below, which
    // leaves this pointer null.
    connection->setWhenUnreachable([&] {
        ++asked;
        relay::Settings settings;
        // The new relay takes the very port the connection already failed on, so the second
        // attempt needs no new address.
        started = std::make_unique<test::InProcessRelay>(settings, port);
        return true;
    });
    net::multiplayer(app).setConnection(std::move(connection));
    net::multiplayer(app).connectUsingSettings();
    ASSERT_TRUE(test::stepUntil({&app}, [&] { return reports.connected == 1; }));
    EXPECT_EQ(asked, 1);
    // The reports are destroyed before the app, so they must be off the listener list by then.
    net::multiplayer(app).removeListener(reports);
}

}  // namespace
