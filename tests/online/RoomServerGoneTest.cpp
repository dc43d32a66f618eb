// A room server that ends while its room is in use, and the room with it: stopped (it closes every
// connection with 1001), killed (nothing listens where it was), or restarted without its rooms. The devices
// stop trying within seconds rather than for the place's five minutes, say what happened, and nobody is
// charged a lost match for it; a game that holds the room server leaves its room before it quits.

#include <gtest/gtest.h>

#include <optional>

#include "apps/game/EmbeddedRelay.h"
#include "apps/game/RoomServer.h"
#include "engine/TextLabel.h"
#include "match/Game.h"
#include "menus/PreferenceKeys.h"
#include "net/Multiplayer.h"
#include "tests/online/OnlineDevices.h"
#include "tests/online/RoomDevice.h"
#include "tests/screens/ScreenDriver.h"
#include "tests/support/InProcessRelay.h"
#include "tests/support/LossyProxy.h"

namespace {

namespace keys = menus::prefs;
using namespace std::chrono_literals;
using net::DisconnectCause;
using test::Device;

// Well inside the place's 300 s, and past the seconds a room server that looks gone is given.
constexpr double withinSeconds = 15;

// [The room service] Two devices in a room reach the relay through one proxy, whose end stands for a relay
// killed without a word: the connections end, then nothing listens.
class RoomServerEnds : public ::testing::Test {
protected:
    std::optional<test::InProcessRelay> relay{std::in_place};
    std::optional<test::LossyProxy> link{std::in_place, relay->boundPort()};
    Device host{link->url(), "Ada"};
    Device guest{link->url(), "Bo"};

    bool step(const std::function<bool()>& done, double seconds = withinSeconds) {
        return test::stepUntil({&host.app, &guest.app}, done, seconds);
    }

    void meet() {
        ASSERT_TRUE(step([&] { return host.reports.connected && guest.reports.connected; }));
        host.service().createRoom("ABCD", {2, 300000, 60000});
        ASSERT_TRUE(step([&] { return host.reports.created == 1; }));
        guest.service().joinRoom("ABCD");
        ASSERT_TRUE(step([&] { return guest.reports.joined && !host.reports.entered.empty(); }));
    }

    void restartRelayOnItsPort() {
        const unsigned short port = relay->boundPort();
        relay.reset();
        relay.emplace(relay::Settings{}, port);
    }
};

TEST_F(RoomServerEnds, EachDeviceStopsWithinSecondsAndSaysWhy) {
    struct Case {
        const char* how;
        std::function<void()> vanish;
        DisconnectCause interruption;
        DisconnectCause ending;
    };
    const Case cases[] = {
        {"stopped", [this] { relay.reset(); }, DisconnectCause::serverShutdown, DisconnectCause::serverGone},
        {"killed", [this] { link.reset(); }, DisconnectCause::disconnectByServer, DisconnectCause::serverGone},
        {"restarted", [this] { restartRelayOnItsPort(); }, DisconnectCause::serverShutdown, DisconnectCause::serverRestarted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        meet();
        c.vanish();
        ASSERT_TRUE(step([&] { return !host.reports.disconnects.empty() && !guest.reports.disconnects.empty(); }))
            << "still trying after " << withinSeconds << " s";
        for (Device* d : {&host, &guest}) {
            EXPECT_EQ(d->reports.interruptions, std::vector<DisconnectCause>{c.interruption});
            EXPECT_EQ(d->reports.disconnects, std::vector<DisconnectCause>{c.ending});
            EXPECT_FALSE(d->service().inRoom());
            EXPECT_FALSE(d->service().reconnecting());
        }
        // The next case on a fresh relay, a fresh proxy and the same devices, connected again.
        relay.emplace();
        link.emplace(relay->boundPort());
        for (Device* d : {&host, &guest}) {
            d->reports = {};
            d->connection = &test::connectTo(d->app, link->url());
            d->service().connectUsingSettings();
        }
    }
}

// A drop the relay did not announce is a network's, and may outlast those seconds: the place is still taken
// back. With the other player gone for good, though, there is nothing to wait for.
TEST_F(RoomServerEnds, AnUnannouncedDropIsWaitedOutUnlessNobodyIsLeftToPlayWith) {
    // Quick attempts, so that many are refused in a few seconds.
    for (Device* d : {&host, &guest}) d->connection->setReconnectWaits(100ms, 400ms);
    meet();
    link->setRefusing(true);
    link->cutAll();
    const std::chrono::duration<double> goneAfter = net::ReconnectSchedule{}.serverGoneAfter;
    test::stepFor({&host.app, &guest.app}, goneAfter.count() + 1);
    EXPECT_GE(guest.connection->reconnectAttempts(), 10);
    EXPECT_TRUE(host.reports.disconnects.empty());
    EXPECT_TRUE(guest.reports.disconnects.empty());
    link->setRefusing(false);
    ASSERT_TRUE(step([&] { return host.reports.reconnected == 1 && guest.reports.reconnected == 1; }, 20));

    guest.service().leaveRoom(false);
    ASSERT_TRUE(step([&] { return !host.reports.departed.empty(); }));
    link->setRefusing(true);
    link->cutAll();
    ASSERT_TRUE(step([&] { return !host.reports.disconnects.empty(); }));
    EXPECT_EQ(host.reports.disconnects, std::vector<DisconnectCause>{DisconnectCause::serverGone});
}

// [The game] One player at a device, on the game's screens.
struct Player {
    Player(const std::string& url, std::uint64_t seed) : screen(seed) { connection = &test::connectTo(screen.app(), url); }

    engine::App& app() { return screen.app(); }
    match::Game* game() { return app().findFirstActive<match::Game>(); }
    std::int32_t stat(std::string_view key) { return app().prefs().getInt(key); }
    std::string selfNotice() {
        return game()->selfDisconnectedPanel->findDescendant("Message")->getComponent<engine::TextLabel>()->text;
    }

    test::ScreenDriver screen;
    net::WebSocketConnection* connection = nullptr;
};

class RoomServerEndsInAMatch : public ::testing::Test {
protected:
    void step(std::initializer_list<Player*> players, const std::function<bool()>& done, const char* what) {
        std::vector<engine::App*> apps;
        for (Player* p : players) apps.push_back(&p->app());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(withinSeconds);
        while (!done()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "waiting for " << what;
            for (engine::App* app : apps) app->step(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }

    void meet(Player& host, Player& guest) {
        for (Player* p : {&host, &guest}) {
            p->screen.tap("PlayButton");
            p->screen.tap("OnlineButton");
        }
        step({&host, &guest}, [&] { return host.screen.isShown("CreateRoomButton") && guest.screen.isShown("JoinRoomButton"); },
             "the lobby");
        host.screen.tap("CreateRoomButton");
        step({&host, &guest}, [&] { return host.screen.isShown("LobbyInstruction"); }, "the room");
        const std::string code = host.screen.text("LobbyStatus").substr(9);
        guest.screen.tap("JoinRoomButton");
        guest.screen.tap("JoinGameInput");
        guest.screen.type(code);
        guest.screen.tap("ReadyButton");
        step({&host, &guest}, [&] { return host.game() != nullptr && guest.game() != nullptr; }, "the game screen");
        step({&host, &guest}, [&] { return host.game()->roundInPlay() && guest.game()->roundInPlay(); }, "the first deal");
        ASSERT_NE(host.app().prefs().getString(keys::onlineMatchInProgress), "");
    }

    // Back at the menu, whose start counts a match left unsettled as lost.
    void goToMenu(Player& p) {
        p.screen.tap("MainMenuButton");
        step({&p}, [&] { return p.app().activeScreenName() == "MainMenu"; }, "the menu");
        p.screen.frames(2);
    }
};

// Stopped for good: both are offered the win, and one who does not take it has lost nothing.
TEST_F(RoomServerEndsInAMatch, AStoppedServerOffersTheWinAndChargesNobody) {
    std::optional<test::InProcessRelay> relay{std::in_place};
    Player host{relay->url(), 31};
    Player guest{relay->url(), 32};
    meet(host, guest);
    relay.reset();
    step({&host, &guest}, [&] { return host.screen.isShown("ClaimWinButton") && guest.screen.isShown("ClaimWinButton"); },
         "the win offered");
    for (Player* p : {&host, &guest}) {
        EXPECT_EQ(p->game()->opponentLeftText->text, "The room server has closed.");
        EXPECT_FALSE(p->screen.isShown("ReconnectingPanel"));
        EXPECT_EQ(p->app().prefs().getString(keys::onlineMatchInProgress), "") << "settled";
    }
    host.screen.tap("ClaimWinButton");
    EXPECT_EQ(host.stat(keys::onlineWins), 1);
    for (Player* p : {&host, &guest}) goToMenu(*p);
    EXPECT_EQ(host.stat(keys::onlineTotalGames), 1) << "the win claimed";
    EXPECT_EQ(guest.stat(keys::onlineTotalGames), 0) << "no loss";
    EXPECT_EQ(guest.stat(keys::totalGameCount), 0);
}

// Restarted on its port without its rooms: the match is lost to both, and counts for neither.
TEST_F(RoomServerEndsInAMatch, ARestartedServerSaysTheMatchWasLostAndChargesNobody) {
    std::optional<test::InProcessRelay> relay{std::in_place};
    const unsigned short port = relay->boundPort();
    Player host{relay->url(), 33};
    Player guest{relay->url(), 34};
    meet(host, guest);
    relay.reset();
    relay.emplace(relay::Settings{}, port);
    step({&host, &guest}, [&] { return host.screen.isShown("SelfDisconnectedPanel") && guest.screen.isShown("SelfDisconnectedPanel"); },
         "the notice");
    for (Player* p : {&host, &guest}) {
        EXPECT_EQ(p->selfNotice(), "The room server restarted and the match was lost. It does not count as a loss.");
        EXPECT_FALSE(p->screen.isShown("ClaimWinButton"));
        goToMenu(*p);
        EXPECT_EQ(p->stat(keys::onlineTotalGames), 0);
        EXPECT_EQ(p->stat(keys::totalGameCount), 0);
    }
}

// The game that holds the room server quits: it leaves first, so the other hears that its opponent left for
// good (not that it dropped), then that the server closed; it may claim the win.
TEST_F(RoomServerEndsInAMatch, TheGameThatHoldsTheServerLeavesItsRoomBeforeItQuits) {
    auto held = std::make_unique<game::EmbeddedRelay>();
    ASSERT_EQ(held->start(0), "");
    const std::string url = "ws://127.0.0.1:" + std::to_string(held->port());
    auto quitter = std::make_unique<Player>(url, 35);
    Player stayer{url, 36};
    meet(*quitter, stayer);

    game::leaveRoomBeforeQuitting(quitter->app(), *quitter->connection, *held);
    EXPECT_FALSE(net::multiplayer(quitter->app()).inRoom()) << "the relay took the leave";
    quitter.reset();
    step({&stayer}, [&] { return stayer.screen.isShown("ClaimWinButton"); }, "the departure");
    EXPECT_FALSE(stayer.app().log().contains("Other player is away")) << "it left for good, it did not drop";
    held.reset();
    step({&stayer}, [&] { return stayer.game()->opponentLeftText->text == "The room server has closed."; },
         "the server's end");
    stayer.screen.tap("ClaimWinButton");
    goToMenu(stayer);
    EXPECT_EQ(stayer.stat(keys::onlineTotalGames), 1);
    EXPECT_EQ(stayer.stat(keys::onlineWins), 1);
}

}  // namespace
