// Two games online, side by side on one X screen, through a relay started for the test: window A creates a
// room, window B joins it by the code A was given, both reach the game screen with the same starter card,
// and every placement confirmed in one window shows the same card in the same cell of the other. Each step
// saves a screenshot of both windows under screenshots/ (online-A-*.png, online-B-*.png).

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <thread>

#include "Layout.h"
#include "Looks.h"
#include "XSession.h"

namespace test {
namespace {

using Clock = std::chrono::steady_clock;

const std::filesystem::path artefacts = PELLANDRY_WINDOW_ARTEFACTS;
constexpr int windowWidth = 600;
constexpr int windowHeight = 960;
const std::string leakSuppressions = "LSAN_OPTIONS=suppressions=" PELLANDRY_LEAK_SUPPRESSIONS ":print_suppressions=0";

// The first capture of `pattern` in the whole lines of `file`, once the file has one; none after `limit`.
std::optional<std::string> waitForLine(const std::filesystem::path& file, const std::regex& pattern,
                                       std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    for (;;) {
        std::ifstream in(file);
        std::smatch found;
        // A line still being written has no end yet and is left for the next look.
        for (std::string line; std::getline(in, line) && !in.eof();)
            if (std::regex_search(line, found, pattern)) return found[1].str();
        if (Clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(50ms);
    }
}

// The room server, on a port of the loopback interface that it picks itself.
struct Relay {
    Relay()
        : log(artefacts / "logs" / "online-relay.log"),
          process({PELLANDRY_RELAY_PATH, "--listen", "127.0.0.1:0"}, {leakSuppressions}, log),
          port(waitForLine(log, std::regex(R"(pellandry-relay listening on 127\.0\.0\.1:([0-9]+)$)"), 10s)) {}

    std::filesystem::path log;
    Process process;
    std::optional<std::string> port;
};

// One player's game, with a profile of its own, its window put at `left` on the shared screen.
struct Player {
    Player(const XServer& x, const std::string& who, const std::string& server, int left)
        : name("online-" + who), profile(artefacts / "profiles" / name) {
        std::filesystem::remove_all(profile);
        std::vector<std::string> environment = x.environment();
        environment.push_back(leakSuppressions);
        game = std::make_unique<Process>(
            std::vector<std::string>{PELLANDRY_GAME_PATH, "--profile", profile.string(), "--server", server, "--windowed",
                                     std::to_string(windowWidth) + "x" + std::to_string(windowHeight), "--software-renderer"},
            environment, artefacts / "logs" / (name + ".log"));
        window = GameWindow::waitForWindow(x, 30s, game->processId());
        if (window) window->moveTo(left, 0);
    }

    void save(const Image& image, const std::string& step) const {
        writePng(image, artefacts / "screenshots" / (name + "-" + step + ".png"));
    }

    // As GameWindow::waitFor; what the window showed instead is saved when it never shows what `holds` wants.
    bool waitToSee(const std::function<bool(const Image&)>& holds, std::chrono::milliseconds limit, const std::string& what,
                   Image* last = nullptr) const {
        Image shot;
        const bool seen = window->waitFor(holds, limit, &shot);
        if (!seen) save(shot, "FAILED-" + what);
        if (last != nullptr) *last = std::move(shot);
        return seen;
    }

    // The menu screen never settles (cards keep falling behind its panels); the game screen does.
    Image settled() const {
        Image shot;
        window->waitForStillness(5s, &shot);
        return shot;
    }

    std::string name;
    std::filesystem::path profile;  // the game's log is pellandry.log in it
    std::unique_ptr<Process> game;
    std::optional<GameWindow> window;
};

// The share of the pixels of `r` that two captures of the same size show alike.
double agreement(const Image& one, const Image& other, const Rect& r) {
    int alike = 0;
    int all = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w); ++x) {
            ++all;
            if (isNear(one.at(x, y), other.at(x, y), 24)) ++alike;
        }
    return all > 0 ? static_cast<double>(alike) / all : 0;
}

// Main menu, new-game chooser, online lobby: the name is typed once the lobby has connected, and reaches
// the room service (which logs every change of it).
void openLobby(const Player& player, const Layout& menu, const std::string& nickname) {
    const GameWindow& window = *player.window;
    ASSERT_TRUE(player.waitToSee([&](const Image& s) { return showsButton(s, window, menu["PlayButton"]); }, 10s, "main-menu"));
    window.tap(menu.centreOf("PlayButton"));
    ASSERT_TRUE(player.waitToSee([&](const Image& s) { return showsButton(s, window, menu["OnlineButton"]); }, 10s, "chooser"));
    window.tap(menu.centreOf("OnlineButton"));
    ASSERT_TRUE(player.waitToSee(
        [&](const Image& s) {
            return showsButton(s, window, menu["CreateRoomButton"]) && showsButton(s, window, menu["JoinRoomButton"]) &&
                   showsNameField(s, window, menu["OnlinePlayerInput"]);
        },
        15s, "lobby"))
        << player.name << ": the lobby did not connect to the relay";
    window.tap(menu.centreOf("OnlinePlayerInput"));
    window.type(nickname);
    EXPECT_TRUE(waitForLine(player.profile / "pellandry.log", std::regex("^My  Nickname: (" + nickname + ")$"), 10s))
        << player.name << ": the typed name did not reach the room service";
    player.save(window.capture(), "1-lobby");
}

TEST(OnlineWindow, TwoWindowsPlayOneGameThroughTheRelay) {
    // Declared in this order so that the games end first, then the relay, then the X server.
    XServer x(2 * windowWidth, windowHeight, artefacts / "logs" / "online-xvfb.log");
    Relay relay;
    ASSERT_TRUE(relay.port) << "the relay did not say its port within 10 s: see " << relay.log;
    const std::string server = "ws://127.0.0.1:" + *relay.port;
    // A starts and is moved aside before B opens in the middle of the screen, so that each is found whole.
    const Player a(x, "A", server, 0);
    ASSERT_TRUE(a.window) << "no window of game A within 30 s";
    const Player b(x, "B", server, windowWidth);
    ASSERT_TRUE(b.window) << "no window of game B within 30 s";
    const GameWindow& windowA = *a.window;
    const GameWindow& windowB = *b.window;

    const Layout menu = Layout::ofMenuScreen({"PlayButton", "OnlineButton", "OnlinePlayerInput", "CreateRoomButton",
                                              "JoinRoomButton", "JoinGameInput", "ReadyButton", "CopyButton"});
    const Layout table = Layout::ofGameScreen({"ConfirmBtn", "H0", "V0", "MenuButton", "QuitButton"});
    // Confirm stands beside the player to move: the host (A) plays player 1, below the board.
    const Layout confirmOfA = Layout::ofGameScreen({"ConfirmBtn"}, 1);
    const Layout confirmOfB = Layout::ofGameScreen({"ConfirmBtn"}, 2);

    // [Lobby] A creates the room; its code is not readable from pixels, so it is read from the relay's log.
    ASSERT_NO_FATAL_FAILURE(openLobby(a, menu, "Ada"));
    ASSERT_NO_FATAL_FAILURE(openLobby(b, menu, "Bo"));
    windowA.tap(menu.centreOf("CreateRoomButton"));
    const std::optional<std::string> code =
        waitForLine(relay.log, std::regex(R"(room ([A-Z]{4}) of version "2" created)"), 10s);
    ASSERT_TRUE(code) << "the relay logged no room created within 10 s";
    Image shot;
    ASSERT_TRUE(a.waitToSee([&](const Image& s) { return showsSecondaryButton(s, windowA, menu["CopyButton"]); }, 10s,
                            "code-shown", &shot))
        << "A does not offer the code to copy";
    a.save(shot, "2-code-shown");

    // B joins by the code: its Join control can be pressed once the code has four letters.
    windowB.tap(menu.centreOf("JoinRoomButton"));
    ASSERT_TRUE(b.waitToSee([&](const Image& s) { return showsNameField(s, windowB, menu["JoinGameInput"]); }, 10s,
                            "code-entry", &shot));
    EXPECT_FALSE(showsButton(shot, windowB, menu["ReadyButton"])) << "Join can be pressed before a code is typed";
    windowB.tap(menu.centreOf("JoinGameInput"));
    windowB.type(*code);
    ASSERT_TRUE(b.waitToSee([&](const Image& s) { return showsButton(s, windowB, menu["ReadyButton"]); }, 10s, "code-typed",
                            &shot))
        << "Join cannot be pressed after the code " << *code << " was typed";
    b.save(shot, "2-code-typed");
    windowB.tap(menu.centreOf("ReadyButton"));

    // [Game] The host's deal reaches both: the same starter card on the centre cell.
    const Rect& centreCell = table["Space12"];
    for (const Player* player : {&a, &b})
        ASSERT_TRUE(player->waitToSee([&](const Image& s) { return cardShare(s, *player->window, centreCell) > 0.45; }, 20s,
                                      "game-start"))
            << player->name << ": no game screen with the starter card on the centre cell";
    Image shotA = a.settled();
    Image shotB = b.settled();
    a.save(shotA, "3-game-started");
    b.save(shotB, "3-game-started");
    EXPECT_GT(agreement(shotA, shotB, windowA.toWindow(centreCell.inner(0.9f))), 0.99) << "the starter cards differ";

    // [Placements] Rows light up in both windows on player 1's turns (the host, A), columns on player 2's.
    // The player to move taps an empty cell and confirms; the other window then shows the same card there.
    const auto cellRect = [&](int cell) -> const Rect& { return table["Space" + std::to_string(cell)]; };
    const Player* lastMover = nullptr;
    for (int placement = 0; placement < 3; ++placement) {
        const Player* mover = nullptr;
        const auto agreedBy = Clock::now() + 30s;
        while (mover == nullptr && Clock::now() < agreedBy) {
            shotA = a.settled();
            shotB = b.settled();
            const bool rowsA = showsLineMark(shotA, windowA, table["H0"]);
            const bool rowsB = showsLineMark(shotB, windowB, table["H0"]);
            const bool columnsA = showsLineMark(shotA, windowA, table["V0"]);
            const bool columnsB = showsLineMark(shotB, windowB, table["V0"]);
            if (rowsA && rowsB && !columnsA && !columnsB) mover = &a;
            else if (columnsA && columnsB && !rowsA && !rowsB) mover = &b;
            else std::this_thread::sleep_for(100ms);
        }
        const std::string step = std::to_string(placement + 1);
        if (mover == nullptr) {
            a.save(shotA, "FAILED-turn-" + step);
            b.save(shotB, "FAILED-turn-" + step);
        }
        ASSERT_NE(mover, nullptr) << "the windows do not agree on whose turn placement " << step << " is";
        EXPECT_NE(mover, lastMover) << "the same player moves twice in a row";
        lastMover = mover;
        const Player& watcher = mover == &a ? b : a;
        const Image& moverShot = mover == &a ? shotA : shotB;
        const Image& watcherShot = mover == &a ? shotB : shotA;
        const Rect& confirm = (mover == &a ? confirmOfA : confirmOfB)["ConfirmBtn"];

        int cell = 0;
        while (cell < 25 && (cardShare(moverShot, *mover->window, cellRect(cell)) > 0.15 ||
                             cardShare(watcherShot, *watcher.window, cellRect(cell)) > 0.15))
            ++cell;
        ASSERT_LT(cell, 25) << "no cell looks empty in both windows";
        const Rect& target = cellRect(cell);
        mover->window->tap({target.x + target.w / 2, target.y + target.h / 2});
        ASSERT_TRUE(mover->waitToSee(
            [&](const Image& s) {
                return cardShare(s, *mover->window, target) > 0.45 && showsButton(s, *mover->window, confirm);
            },
            10s, "placed-" + step))
            << mover->name << ": the tapped card did not land in cell " << cell;
        mover->save(mover->settled(), "4-placed-" + step);
        mover->window->tap({confirm.x + confirm.w / 2, confirm.y + confirm.h / 2});
        ASSERT_TRUE(mover->waitToSee([&](const Image& s) { return !showsButton(s, *mover->window, confirm); }, 10s,
                                     "confirmed-" + step))
            << mover->name << ": Confirm stayed";
        ASSERT_TRUE(watcher.waitToSee([&](const Image& s) { return cardShare(s, *watcher.window, target) > 0.45; }, 15s,
                                      "arrived-" + step))
            << watcher.name << " does not show the card placed in cell " << cell;

        shotA = a.settled();
        shotB = b.settled();
        a.save(shotA, "5-after-" + step);
        b.save(shotB, "5-after-" + step);
        EXPECT_GT(agreement(shotA, shotB, windowA.toWindow(target.inner(0.9f))), 0.99)
            << "the windows show different cards in cell " << cell;
        for (int other = 0; other < 25; ++other)
            EXPECT_EQ(cardShare(shotA, windowA, cellRect(other)) > 0.45, cardShare(shotB, windowB, cellRect(other)) > 0.45)
                << "cell " << other << " after placement " << step;
    }

    // [End] Both open the in-game menu, which lies over the notice that the opponent has left; B quits,
    // then A, each cleanly (in the sanitizer build: with nothing to report), and then the relay.
    for (const Player* player : {&b, &a}) {
        player->window->tap(table.centreOf("MenuButton"));
        ASSERT_TRUE(player->waitToSee(
            [&](const Image& s) { return showsSecondaryButton(s, *player->window, table["QuitButton"]); }, 10s, "in-game-menu"));
        player->save(player->settled(), "6-in-game-menu");
    }
    for (const Player* player : {&b, &a}) {
        player->window->tap(table.centreOf("QuitButton"));
        EXPECT_EQ(player->game->waitForExit(20s), std::optional<int>(0)) << player->name << ": Quit did not end the game cleanly";
    }
    relay.process.stop();
    EXPECT_EQ(relay.process.waitForExit(0ms), std::optional<int>(0)) << "the relay did not end cleanly on TERM";
}

}  // namespace
}  // namespace test
