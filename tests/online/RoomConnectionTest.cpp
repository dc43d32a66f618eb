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

class RoomConnection : public ::testing::Test {
protected:
    test::InProcessRelay relay;

    // Host and guest connected, the host's room "ABCD" created and the guest in it.
    void meet(Device& host, Device& guest) {
        ASSERT_TRUE(test::stepUntil({&host.app, &guest.app}, [&] { return host.reports.connected && guest.reports.connected; }));
        host.service().createRoom("ABCD", {2, 300000, 60000});
        ASSERT_TRUE(test::stepUntil({&host.app}, [&] { return host.reports.created == 1; }));
        guest.service().joinRoom("ABCD");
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
    ASSERT_TRUE(test::stepUntil({&host.app, &guest.app}, [&] {
        return host.reports.events.size() == 4 && guest.reports.events.size() == 2;
    }));
    std::vector<int> hostSaw, guestSaw;
    for (const auto& e : host.reports.events) hostSaw.push_back(e.code * 10 + e.sender);
    for (const auto& e : guest.reports.events) guestSaw.push_back(e.code * 10 + e.sender);
    EXPECT_EQ(guestSaw, (std::vector<int>{11, 21}));
    // The guest's two events come after the host's own, or between them; each sender's order holds.
    EXPECT_EQ(std::count(hostSaw.begin(), hostSaw.end(), 62) + std::count(hostSaw.begin(), hostSaw.end(), 42), 2);
    EXPECT_LT(std::find(hostSaw.begin(), hostSaw.end(), 11), std::find(hostSaw.begin(), hostSaw.end(), 21));
    EXPECT_LT(std::find(hostSaw.begin(), hostSaw.end(), 62), std::find(hostSaw.begin(), hostSaw.end(), 42));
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
    // The relay says who the host is after it says the host left, in a message of its own that may come a
    // read later.
    ASSERT_TRUE(test::stepUntil({&host.app, &guest.app}, [&] {
        return !guest.reports.departed.empty() && guest.service().isHost();
    })) << "the host's successor";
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
    ASSERT_TRUE(test::stepUntil({&third.app}, [&] { return third.reports.joinFailures.size() == 2; }));
    EXPECT_EQ(third.reports.joinFailures.back(), net::errorGameDoesNotExist);
    third.service().createRoom("ABCD", {2, 0, 0});
    ASSERT_TRUE(test::stepUntil({&third.app}, [&] { return !third.reports.createFailures.empty(); }));
    EXPECT_EQ(third.reports.createFailures.back(), net::errorRoomNameTaken);
}

// A device that ended mid-match and started again: a fresh connection told the kept place takes it back at
// welcome, with the replay of the whole match since the host's screen load, its own events to all included.
TEST_F(RoomConnection, AFreshConnectionTakesAKeptPlaceBackWithTheWholeMatchReplayed) {
    Device host(relay.url(), "Ada");
    std::optional<net::KeptPlace> kept;
    {
        Device guest(relay.url(), "Bo");
        meet(host, guest);
        host.service().loadScreen("Table");
        ASSERT_TRUE(test::stepUntil({&host.app, &guest.app}, [&] { return guest.app.activeScreenName() == "Table"; }));
        host.service().raiseEvent(1, std::vector<std::string>{"SA", "H10"}, net::Receivers::all);
        ASSERT_TRUE(test::stepUntil({&host.app, &guest.app}, [&] { return guest.reports.events.size() == 1; }));
        guest.service().raiseEvent(3, std::int32_t{7}, net::Receivers::all);
        guest.service().raiseEvent(6, std::monostate{}, net::Receivers::others);
        ASSERT_TRUE(test::stepUntil({&host.app, &guest.app}, [&] {
            return guest.reports.events.size() == 2 && host.reports.events.size() == 3;
        }));
        kept = guest.connection->keptPlace();
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->room, "ABCD");
        EXPECT_EQ(kept->lastSeq, 2) << "the last number this device received";
    }  // the run ends without a word: the room keeps the place
    ASSERT_TRUE(test::stepUntil({&host.app}, [&] { return !host.reports.away.empty(); }));

    Device back(relay.url(), "Bo", {}, net::KeptPlace{kept->room, kept->token, 0});
    EXPECT_TRUE(back.connection->replaying());
    ASSERT_TRUE(test::stepUntil({&host.app, &back.app}, [&] {
        return back.app.activeScreenName() == "Table" && back.reports.events.size() == 2 && !host.reports.returned.empty();
    }));
    EXPECT_EQ(back.reports.connected, 1);
    EXPECT_EQ(back.reports.joined, 1);
    EXPECT_FALSE(back.connection->replaying());
    EXPECT_TRUE(back.connection->replayWhole());
    EXPECT_EQ(back.service().localMember()->number, 2);
    EXPECT_EQ(back.reports.events.at(0).code * 10 + back.reports.events.at(0).sender, 11);
    EXPECT_EQ(back.reports.events.at(1).code * 10 + back.reports.events.at(1).sender, 32) << "its own, to all";
    const auto now = back.connection->keptPlace();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->lastSeq, 3) << "the room's last number, its own event to the others included";
    EXPECT_NE(now->token, kept->token) << "the place answers to the new connection";

    // The old token is of no place any more: taking it back is a failed join, on a connection that stays.
    Device stale(relay.url(), "Bo", {}, kept);
    ASSERT_TRUE(test::stepUntil({&stale.app}, [&] { return !stale.reports.joinFailures.empty(); }));
    EXPECT_EQ(stale.reports.joinFailures.at(0), net::errorGameDoesNotExist);
    EXPECT_EQ(stale.reports.connected, 1);
    EXPECT_FALSE(stale.connection->replaying());
    EXPECT_FALSE(stale.connection->keptPlace());
}

TEST_F(RoomConnection, LeavingKeepsTheConnectionAndReportsTheMasterServerAgain) {
    Device host(relay.url(), "Ada");
    Device guest(relay.url(), "Bo");
    meet(host, guest);
    host.service().leaveRoom(true);
    ASSERT_TRUE(test::stepUntil({&host.app, &guest.app}, [&] { return host.reports.left == 1 && !guest.reports.departed.empty(); }));
    EXPECT_EQ(host.reports.connected, 2);
    EXPECT_TRUE(host.service().isConnected());
    EXPECT_FALSE(host.service().inRoom());
    EXPECT_TRUE(guest.reports.departed.at(0).isInactive);
    EXPECT_EQ(guest.reports.departed.at(0).number, 1);
}

// [Disconnect causes] how the lobby tells a missing server, a full one and one that went away, and what it
// adds to say why.
TEST(RoomConnectionCauses, ANameThatDoesNotResolveOrAClosedPortFailsTheConnectionAttempt) {
    unsigned short closedPort = 0;
    {
        test::InProcessRelay gone;
        closedPort = gone.boundPort();
    }
    const std::pair<std::string, std::string> cases[] = {
        {"ws://127.0.0.1:" + std::to_string(closedPort), "nothing answers at 127.0.0.1:" + std::to_string(closedPort)},
        {"ws://no-such-host.invalid:4121", "the name no-such-host.invalid is not known"},
    };
    for (const auto& [url, reason] : cases) {
        SCOPED_TRACE(url);
        Device device(url, "Ada");
        ASSERT_TRUE(test::stepUntil({&device.app}, [&] { return !device.reports.disconnects.empty(); }, 15));
        EXPECT_EQ(device.reports.disconnects.at(0), net::DisconnectCause::exceptionOnConnect);
        EXPECT_EQ(device.reports.disconnectReasons.at(0), reason);
    }
}

TEST(RoomConnectionCauses, ARelayAtCapacityAndARelayThatStopsAreToldApart) {
    relay::Settings settings;
    settings.maxConnections = 1;
    auto relay = std::make_unique<test::InProcessRelay>(settings);
    Device first(relay->url(), "Ada");
    ASSERT_TRUE(test::stepUntil({&first.app}, [&] { return first.reports.connected == 1; }));
    Device second(relay->url(), "Bo");
    ASSERT_TRUE(test::stepUntil({&second.app}, [&] { return !second.reports.disconnects.empty(); }));
    EXPECT_EQ(second.reports.disconnects.at(0), net::DisconnectCause::maxConcurrentUsers);

    relay.reset();
    ASSERT_TRUE(test::stepUntil({&first.app}, [&] { return !first.reports.disconnects.empty(); }));
    EXPECT_EQ(first.reports.disconnects.at(0), net::DisconnectCause::serverShutdown) << "it said it was going away";
    EXPECT_EQ(first.reports.disconnectReasons.at(0), "the server is shutting down");
    EXPECT_FALSE(first.service().isConnected());
}

TEST(RoomConnectionCauses, AHelloTheRelayRefusesSaysWhatItRefused) {
    test::InProcessRelay relay;
    Device device(relay.url(), std::string(33, 'a'));
    ASSERT_TRUE(test::stepUntil({&device.app}, [&] { return !device.reports.disconnects.empty(); }));
    EXPECT_EQ(device.reports.disconnects.at(0), net::DisconnectCause::exception);
    EXPECT_TRUE(device.reports.disconnectReasons.at(0).starts_with("the server refused this game: "))
        << device.reports.disconnectReasons.at(0);
    EXPECT_NE(device.reports.disconnectReasons.at(0).find("nickname"), std::string::npos)
        << device.reports.disconnectReasons.at(0);
}

// [Delivery] A listener that answers a failure by asking again, as a lobby retrying a create does, gets one
// failure a frame: what is queued while reports are delivered waits for the next frame.
TEST(RoomServiceDelivery, AReportQueuedWhileDeliveringWaitsForTheNextFrame) {
    engine::App app(test::quietOptions());
    app.provide<net::Multiplayer>(std::make_shared<net::Multiplayer>(app));
    app.registerScreen("Lobby", [](engine::App&, engine::Node&) {});
    app.loadScreenNow("Lobby");
    struct AsksAgain : Reports {
        net::Multiplayer* service = nullptr;
        void onCreateRoomFailed(short code, const std::string& message) override {
            Reports::onCreateRoomFailed(code, message);
            service->createRoom("ABCD");
        }
    } listener;
    listener.service = &net::multiplayer(app);
    net::multiplayer(app).addListener(listener);

    net::multiplayer(app).createRoom("ABCD");  // no connection: it fails
    for (int frame = 0; frame < 5; ++frame) app.step(1.0 / 60);
    EXPECT_GE(listener.createFailures.size(), 1u);
    EXPECT_LE(listener.createFailures.size(), 5u);
    EXPECT_EQ(listener.createFailures.at(0), net::errorNotConnected);
    net::multiplayer(app).removeListener(listener);
}

// [Fallback] A game given no server starts one of its own when nothing answers: the connection asks its
// hook once, and tries again when the hook says a server has just been started.
TEST(RoomConnectionCauses, AnUnreachableServerAsksTheHookOnceAndTriesAgain) {
    unsigned short port = 0;
    {
        test::InProcessRelay gone;
        port = gone.boundPort();
    }
    std::unique_ptr<test::InProcessRelay> started;
    int asked = 0;
    engine::App app(test::quietOptions());
    app.provide<net::Multiplayer>(std::make_shared<net::Multiplayer>(app));
    Reports reports;
    net::multiplayer(app).addListener(reports);
    auto connection = std::make_unique<net::WebSocketConnection>(
        net::multiplayer(app), *net::wire::parseServerAddress("ws://127.0.0.1:" + std::to_string(port)));
    connection->setWhenUnreachable([&] {
        ++asked;
        relay::Settings settings;
        started = std::make_unique<test::InProcessRelay>(settings, port);
        return true;
    });
    net::multiplayer(app).setConnection(std::move(connection));
    net::multiplayer(app).connectUsingSettings();
    ASSERT_TRUE(test::stepUntil({&app}, [&] { return reports.connected == 1; }));
    EXPECT_EQ(asked, 1);
    net::multiplayer(app).removeListener(reports);
}

}  // namespace
