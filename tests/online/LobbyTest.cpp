// The online lobby as two players use it, on a relay over loopback: create, pass the code, join, and each
// failure the status line tells of, with back from every view.

#include <gtest/gtest.h>

#include "engine/Button.h"
#include "engine/TextInput.h"
#include "engine/headless/HeadlessBackend.h"
#include "match/Game.h"
#include "menus/Launcher.h"
#include "menus/PreferenceKeys.h"
#include "net/Multiplayer.h"
#include "tests/online/OnlineDevices.h"
#include "tests/screens/ScreenDriver.h"
#include "tests/support/InProcessRelay.h"

namespace {

using test::ScreenDriver;

// A device on the menu screen whose room service reaches the relay at `url`.
struct Player {
    Player(const std::string& url, std::uint64_t seed) : screen(seed) { test::connectTo(screen.app(), url); }
    engine::App& app() { return screen.app(); }
    ScreenDriver screen;
};

class Lobby : public ::testing::Test {
protected:
    test::InProcessRelay relay;

    // Steps the players until `done` holds.
    static void waitFor(std::initializer_list<Player*> players, const std::function<bool()>& done,
                        const char* what) {
        std::vector<engine::App*> apps;
        for (Player* p : players) apps.push_back(&p->app());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "waiting for " << what;
            for (engine::App* app : apps) app->step(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Main menu, online, and the choice view once the relay answered; the name typed in.
    static void openLobby(Player& player, const std::string& name) {
        player.screen.tap("PlayButton");
        player.screen.tap("OnlineButton");
        EXPECT_EQ(player.screen.text("LobbyStatus"), "Connecting...");
        waitFor({&player}, [&] { return player.screen.isShown("CreateRoomButton"); }, "the choice view");
        player.screen.tap("OnlinePlayerInput");
        player.screen.type(name);
    }

    // Creates a room and returns its game code.
    static std::string createRoom(Player& host) {
        host.screen.tap("CreateRoomButton");
        waitFor({&host}, [&] { return host.screen.isShown("LobbyInstruction"); }, "the room");
        const std::string status = host.screen.text("LobbyStatus");
        EXPECT_EQ(status.rfind("Game ID: ", 0), 0u) << status;
        return status.substr(9);
    }

    static void typeCode(Player& guest, const std::string& code) {
        guest.screen.tap("JoinRoomButton");
        guest.screen.tap("JoinGameInput");
        guest.screen.type(code);
    }

    static bool readyEnabled(Player& player) {
        return player.screen.shown("ReadyButton").getComponent<engine::Button>()->interactable;
    }

    static menus::Launcher& lobbyOf(Player& player) {
        return *player.screen.shown("OnlineLobby").getComponent<menus::Launcher>();
    }

    static std::size_t createFailures(Player& player) {
        const auto& lines = player.app().log().lines();
        return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.starts_with("Create room failed");
        }));
    }
};

TEST_F(Lobby, TheCreatorPassesTheCodeAndBothDevicesReachTheGame) {
    Player host(relay.url(), 1);
    Player guest(relay.url(), 2);
    openLobby(host, "Ada");
    openLobby(guest, "Bo");

    const std::string code = createRoom(host);
    EXPECT_EQ(code.size(), 4u);
    EXPECT_EQ(host.screen.text("LobbyInstruction"), "Give this code to your opponent to join you.");
    EXPECT_FALSE(host.screen.isShown("ShareButton")) << "no share sheet on the desktop";
    host.screen.tap("CopyButton");
    EXPECT_EQ(dynamic_cast<engine::HeadlessBackend&>(host.app().backend()).clipboardText(),
              "Join me with Pellandry Game ID: " + code);

    // Typed in lower case, shown and joined in upper case; ready only at exactly four characters.
    std::string lower = code;
    for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
    typeCode(guest, lower.substr(0, 3));
    EXPECT_FALSE(readyEnabled(guest));
    guest.screen.type(lower.substr(3) + "x");
    EXPECT_FALSE(readyEnabled(guest)) << "five characters";
    guest.screen.shown("JoinGameInput").getComponent<engine::TextInput>()->applyEditKey(engine::EditKey::backspace);
    guest.screen.frame();
    EXPECT_TRUE(readyEnabled(guest));
    EXPECT_EQ(guest.screen.shown("JoinGameInput").getComponent<engine::TextInput>()->text(), code);

    guest.screen.tap("ReadyButton");
    EXPECT_EQ(guest.screen.text("LobbyStatus"), "Joining...");
    waitFor({&host, &guest}, [&] {
        return host.app().findFirstActive<match::Game>() != nullptr && guest.app().findFirstActive<match::Game>() != nullptr;
    }, "the game screen on both devices");
    EXPECT_TRUE(net::multiplayer(host.app()).isHost());
    EXPECT_EQ(net::multiplayer(guest.app()).findMember(1)->nickname, "Ada");
    EXPECT_EQ(host.app().prefs().getString(menus::prefs::player1Name), "Ada");
    EXPECT_EQ(guest.app().prefs().getString(menus::prefs::player1Name), "Bo") << "the joiner's online name";
    EXPECT_EQ(guest.app().prefs().getString(menus::prefs::player2Name), "Bo");
}

// The lobby's field shows the name this device last used online, whether it created or joined; a field left
// empty keeps the name there was.
TEST_F(Lobby, TheNameUsedOnlineIsRememberedAndAnEmptyFieldKeepsIt) {
    Player guest(relay.url(), 2);
    openLobby(guest, "Bo");
    typeCode(guest, "AB");
    guest.screen.tap("LobbyBackButton");
    guest.screen.tap("LobbyBackButton");
    guest.screen.tap("OnlineButton");
    waitFor({&guest}, [&] { return guest.screen.isShown("CreateRoomButton"); }, "the choice view");
    auto& field = *guest.screen.shown("OnlinePlayerInput").getComponent<engine::TextInput>();
    EXPECT_EQ(field.text(), "Bo");

    field.setText("");
    guest.screen.tap("JoinRoomButton");
    guest.screen.tap("LobbyBackButton");
    createRoom(guest);
    EXPECT_EQ(guest.app().prefs().getString(menus::prefs::player1Name), "Bo");
    EXPECT_EQ(guest.app().prefs().getString(menus::prefs::player2Name), "Bo");
}

TEST_F(Lobby, JoinFailuresAreToldInTheStatusLineOverTheCodeEntry) {
    Player host(relay.url(), 1);
    Player guest(relay.url(), 2);
    Player third(relay.url(), 3);
    openLobby(host, "Ada");
    openLobby(guest, "Bo");
    openLobby(third, "Cy");

    typeCode(third, "QQQQ");
    third.screen.tap("ReadyButton");
    waitFor({&third}, [&] { return third.screen.text("LobbyStatus") != "Joining..."; }, "the answer");
    EXPECT_EQ(third.screen.text("LobbyStatus"), "Invalid Game ID. Please verify and try again.");
    EXPECT_TRUE(third.screen.isShown("JoinGameInput")) << "the code entry stays open";

    const std::string code = createRoom(host);
    typeCode(guest, code);
    guest.screen.tap("ReadyButton");
    waitFor({&host, &guest}, [&] { return guest.app().findFirstActive<match::Game>() != nullptr; }, "the guest in the game");

    third.screen.shown("JoinGameInput").getComponent<engine::TextInput>()->setText(code);
    third.screen.tap("ReadyButton");
    waitFor({&host, &guest, &third}, [&] { return third.screen.text("LobbyStatus") != "Joining..."; }, "the answer");
    EXPECT_EQ(third.screen.text("LobbyStatus"), "Failed to join game (the room is full). Please try again.") << "a third device";
}

TEST_F(Lobby, BackStepsOutOneViewAtATime) {
    Player host(relay.url(), 1);
    openLobby(host, "Ada");
    createRoom(host);

    // From the waiting view: the room is left and the choice view comes back with the master server.
    host.screen.tap("LobbyBackButton");
    EXPECT_FALSE(host.screen.isShown("CopyButton"));
    waitFor({&host}, [&] { return !net::multiplayer(host.app()).inRoom() && !host.screen.isShown("LobbyStatus"); },
            "the choice view");
    EXPECT_TRUE(host.screen.isShown("CreateRoomButton"));

    // A second room offers the desktop's way to pass the code on, as the first did, and only that.
    createRoom(host);
    EXPECT_TRUE(host.screen.isShown("CopyButton"));
    EXPECT_FALSE(host.screen.isShown("ShareButton"));
    host.screen.tap("LobbyBackButton");
    waitFor({&host}, [&] { return !net::multiplayer(host.app()).inRoom() && !host.screen.isShown("LobbyStatus"); },
            "the choice view");

    // From the code entry, back to the choice.
    typeCode(host, "AB");
    host.screen.tap("LobbyBackButton");
    EXPECT_FALSE(host.screen.isShown("JoinGameInput"));
    EXPECT_TRUE(host.screen.isShown("JoinRoomButton"));

    // From the choice, out of the lobby: disconnected, and the chooser again.
    host.screen.tap("LobbyBackButton");
    EXPECT_FALSE(host.screen.isShown("OnlineLobby"));
    EXPECT_TRUE(host.screen.isShown("NewGameMenu"));
    EXPECT_FALSE(net::multiplayer(host.app()).isConnected());
}

TEST_F(Lobby, BackingOutWhileConnectingEndsTheAttempt) {
    Player player(relay.url(), 1);
    player.screen.tap("PlayButton");
    player.screen.tap("OnlineButton");
    player.screen.tap("LobbyBackButton");
    player.screen.tap("SinglePlayerButton");
    EXPECT_TRUE(net::multiplayer(player.app()).offlineMode());
    // Had the attempt gone on, its welcome would now reach the local setup as a second connection.
    test::stepFor({&player.app()}, 0.3);
    EXPECT_TRUE(net::multiplayer(player.app()).offlineMode());
    EXPECT_EQ(player.app().log().count("Offline mode connected to master"), 1u);
    EXPECT_TRUE(net::multiplayer(player.app()).inRoom());
}

// The two ways to ask for a room that the relay cannot give at once: each is answered once, and the frame ends.
TEST_F(Lobby, CreateWithTheConnectionLostFailsOnceAndSaysWhy) {
    auto ownRelay = std::make_unique<test::InProcessRelay>();
    Player host(ownRelay->url(), 1);
    openLobby(host, "Ada");
    ownRelay.reset();
    waitFor({&host}, [&] { return host.screen.isShown("LobbyStatus"); }, "the lost connection");
    EXPECT_EQ(host.screen.text("LobbyStatus"),
              "Error connecting to server. Please try again later. (the server is shutting down)");
    ASSERT_TRUE(host.screen.isShown("CreateRoomButton")) << "the choice view stays under its error";

    host.screen.tap("CreateRoomButton");
    host.screen.frames(3);
    EXPECT_EQ(host.screen.text("LobbyStatus"), "Not connected to server. Please go back and try again.");
    EXPECT_EQ(createFailures(host), 1u);
}

TEST_F(Lobby, CreateRightAfterBackFromTheWaitingViewWaitsForTheLeave) {
    Player host(relay.url(), 1);
    openLobby(host, "Ada");
    const std::string first = createRoom(host);
    // As two quick taps do it: the relay has not answered the leave when create is pressed.
    lobbyOf(host).back();
    ASSERT_TRUE(net::multiplayer(host.app()).inRoom());
    lobbyOf(host).createRoom();

    waitFor({&host}, [&] { return host.screen.isShown("LobbyInstruction"); }, "the second room");
    EXPECT_EQ(createFailures(host), 0u);
    EXPECT_NE(host.screen.text("LobbyStatus"), "Game ID: " + first);
    EXPECT_EQ(net::multiplayer(host.app()).roomName(), host.screen.text("LobbyStatus").substr(9));
    EXPECT_FALSE(host.screen.isShown("CreateRoomButton")) << "the choice view stays away while the room is made";
}

TEST_F(Lobby, ANameCollisionDrawsAnotherCodeUnseen) {
    // Two devices of one seed draw the same first code; the second one's creation fails and is retried.
    Player first(relay.url(), 7);
    Player second(relay.url(), 7);
    openLobby(first, "Ada");
    openLobby(second, "Bo");
    const std::string taken = createRoom(first);
    const std::string drawn = createRoom(second);
    EXPECT_NE(drawn, taken);
    EXPECT_EQ(drawn.size(), 4u);
}

// The first device leaves eight rooms behind (each kept a minute), under the very codes the second draws.
TEST_F(Lobby, ACodeTakenEveryTimeIsDrawnEightTimesAtMost) {
    Player first(relay.url(), 7);
    Player second(relay.url(), 7);
    openLobby(first, "Ada");
    openLobby(second, "Bo");
    for (int room = 0; room < 8; ++room) {
        createRoom(first);
        first.screen.tap("LobbyBackButton");
        waitFor({&first}, [&] { return !net::multiplayer(first.app()).inRoom() && first.screen.isShown("CreateRoomButton"); },
                "the choice view");
    }
    second.screen.tap("CreateRoomButton");
    waitFor({&second}, [&] { return second.screen.text("LobbyStatus") != "Creating Room..."; }, "the answer");
    EXPECT_EQ(second.screen.text("LobbyStatus"), "No free game code was found. Please try again.");
    EXPECT_EQ(createFailures(second), 8u);
}

TEST_F(Lobby, AJoinerWhoFindsTheCreatorGoneIsToldSo) {
    Player host(relay.url(), 1);
    Player guest(relay.url(), 2);
    openLobby(host, "Ada");
    openLobby(guest, "Bo");
    const std::string code = createRoom(host);
    host.screen.tap("LobbyBackButton");  // the room stays a minute, its creator inactive
    waitFor({&host}, [&] { return !net::multiplayer(host.app()).inRoom(); }, "the creator out");

    typeCode(guest, code);
    guest.screen.tap("ReadyButton");
    waitFor({&guest}, [&] { return guest.screen.text("LobbyStatus") != "Joining..."; }, "the answer");
    EXPECT_EQ(guest.screen.text("LobbyStatus"), "That game has ended. Ask your opponent for a new code.");
    test::stepFor({&guest.app()}, 0.2);
    EXPECT_FALSE(net::multiplayer(guest.app()).inRoom());
    EXPECT_TRUE(guest.screen.isShown("JoinGameInput"));
}

TEST_F(Lobby, ACreateOnADrainingServerSaysItIsClosing) {
    Player host(relay.url(), 1);
    Player late(relay.url(), 2);
    openLobby(host, "Ada");
    openLobby(late, "Bo");
    createRoom(host);  // the relay stays up while a room is left
    relay.drain();
    ASSERT_TRUE(relay.waitForLine("draining"));

    late.screen.tap("CreateRoomButton");
    waitFor({&late}, [&] { return late.screen.text("LobbyStatus") != "Creating Room..."; }, "the answer");
    EXPECT_EQ(late.screen.text("LobbyStatus"), "Server closing for an update. Try again in a minute.");
}

TEST(LobbyServer, AnUnreachableServerAndAFullOneAreToldApart) {
    unsigned short closedPort = 0;
    {
        test::InProcessRelay gone;
        closedPort = gone.boundPort();
    }
    relay::Settings full;
    full.maxConnections = 0;
    test::InProcessRelay atCapacity(full);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ws://127.0.0.1:" + std::to_string(closedPort),
         "Unable to connect to server. Verify internet is available. (nothing answers at 127.0.0.1:" +
             std::to_string(closedPort) + ")"},
        {atCapacity.url(), "Server at capacity. Try again later."},
    };
    for (const auto& [url, status] : cases) {
        SCOPED_TRACE(url);
        Player player(url, 1);
        player.screen.tap("PlayButton");
        player.screen.tap("OnlineButton");
        test::stepUntil({&player.app()}, [&] { return player.screen.text("LobbyStatus") != "Connecting..."; });
        EXPECT_EQ(player.screen.text("LobbyStatus"), status);
        EXPECT_FALSE(player.screen.isShown("CreateRoomButton"));
    }
}

}  // namespace
