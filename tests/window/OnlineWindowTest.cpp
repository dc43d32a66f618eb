// Two games online, side by side on one X screen, through a relay started for the test: window A creates a
// room, window B joins it by the code A was given, both reach the game screen with the same starter card,
// and every placement confirmed in one window shows the same card in the same cell of the other. Each step
// saves a screenshot of both windows under screenshots/ (online-A-*.png, online-B-*.png).

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <thread>

#include "GameSession.h"
#include "Layout.h"
#include "Legibility.h"
#include "Looks.h"
#include "NamePlaces.h"
#include "XSession.h"
#include "tests/support/LossyProxy.h"

namespace test {
namespace {

using Clock = std::chrono::steady_clock;

const std::filesystem::path artefacts = windowArtefacts();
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
    explicit Relay(const std::string& name)
        : log(artefacts / "logs" / (name + "-relay.log")),
          process({PELLANDRY_RELAY_PATH, "--listen", "127.0.0.1:0"}, {leakSuppressions}, log),
          port(waitForLine(log, std::regex(R"(pellandry-relay listening on 127\.0\.0\.1:([0-9]+)$)"), 10s)) {}

    std::filesystem::path log;
    Process process;
    std::optional<std::string> port;
};

// One player's game, its window put at `left` on the shared screen.
struct Player : GameSession {
    Player(const XServer& x, const std::string& playerName, const std::string& server, int left)
        : GameSession(x, playerName, {.arguments = {"--server", server}, .width = windowWidth, .height = windowHeight}) {
        if (window) window->moveTo(left, 0);
    }

    // The menu screen never settles (cards keep falling behind its panels); the game screen does.
    Image settled() const {
        Image shot;
        window->waitForStillness(5s, &shot);
        return shot;
    }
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

Layout lobbyLayout() {
    return Layout::ofMenuScreen({"PlayButton", "OnlineButton", "OnlinePlayerInput", "CreateRoomButton", "JoinRoomButton",
                                 "JoinGameInput", "ReadyButton", "CopyButton"});
}

// [Lobby] A creates the room; its code is not readable from pixels, so it is read from the relay's log. B
// joins by the code: its Join control can be pressed once the code has four letters. `beforeJoin` runs just
// before B presses Join.
void createAndJoin(const Player& a, const Player& b, const Relay& relay, const Layout& menu,
                   const std::function<void()>& beforeJoin = [] {}, const std::string& nameA = "Ada",
                   const std::string& nameB = "Bo") {
    const GameWindow& windowA = *a.window;
    const GameWindow& windowB = *b.window;
    ASSERT_NO_FATAL_FAILURE(openLobby(a, menu, nameA));
    ASSERT_NO_FATAL_FAILURE(openLobby(b, menu, nameB));
    windowA.tap(menu.centreOf("CreateRoomButton"));
    const std::optional<std::string> code =
        waitForLine(relay.log, std::regex(R"(room ([A-Z]{4}) of version "2" created)"), 10s);
    ASSERT_TRUE(code) << "the relay logged no room created within 10 s";
    Image shot;
    ASSERT_TRUE(a.waitToSee([&](const Image& s) { return showsSecondaryButton(s, windowA, menu["CopyButton"]); }, 10s,
                            "code-shown", &shot))
        << "A does not offer the code to copy";
    a.save(shot, "2-code-shown");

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
    beforeJoin();
    windowB.tap(menu.centreOf("ReadyButton"));
}

TEST(OnlineWindow, TwoWindowsPlayOneGameThroughTheRelay) {
    // Declared in this order so that the games end first, then the relay, then the X server.
    XServer x(2 * windowWidth, windowHeight, artefacts / "logs" / "online-xvfb.log");
    Relay relay("online");
    ASSERT_TRUE(relay.port) << "the relay did not say its port within 10 s: see " << relay.log;
    const std::string server = "ws://127.0.0.1:" + *relay.port;
    // A starts and is moved aside before B opens in the middle of the screen, so that each is found whole.
    const Player a(x, "online-A", server, 0);
    ASSERT_TRUE(a.window) << "no window of game A within 30 s";
    const Player b(x, "online-B", server, windowWidth);
    ASSERT_TRUE(b.window) << "no window of game B within 30 s";
    const GameWindow& windowA = *a.window;
    const GameWindow& windowB = *b.window;

    const Layout menu = lobbyLayout();
    const Layout table = Layout::ofGameScreen({"ConfirmBtn", "H0", "V0", "MenuButton", "QuitButton"});
    // Confirm stands beside the player to move: the host (A) plays player 1, below the board.
    const Layout confirmOfA = Layout::ofGameScreen({"ConfirmBtn"}, 1);
    const Layout confirmOfB = Layout::ofGameScreen({"ConfirmBtn"}, 2);

    ASSERT_NO_FATAL_FAILURE(createAndJoin(a, b, relay, menu));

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

// [Long names] The widest names (twenty Ws, the most the name field takes) typed in both lobbies: in both
// windows each name stays on one line in its own place at the table, and so does the cue of the
// opponent's turn, which names the opponent.
TEST(OnlineWindow, TheWidestNamesStayInTheirPlacesInBothWindows) {
    XServer x(2 * windowWidth, windowHeight, artefacts / "logs" / "online-names-xvfb.log");
    Relay relay("online-names");
    ASSERT_TRUE(relay.port) << "the relay did not say its port within 10 s: see " << relay.log;
    const std::string server = "ws://127.0.0.1:" + *relay.port;
    const Player a(x, "online-names-A", server, 0);
    ASSERT_TRUE(a.window) << "no window of game A within 30 s";
    const Player b(x, "online-names-B", server, windowWidth);
    ASSERT_TRUE(b.window) << "no window of game B within 30 s";
    const Layout menu = lobbyLayout();
    const Layout table = Layout::ofGameScreen(bandPlaceNames());
    const std::string widest(20, 'W');
    ASSERT_NO_FATAL_FAILURE(createAndJoin(a, b, relay, menu, [] {}, widest, widest));

    // The opponent's cue is yellow writing in its band, in one of the two windows.
    const auto cueShown = [&](const Player& player, const Image& s) {
        for (const char* cue : {"Player1TurnCue", "Player2TurnCue"})
            if (s.shareOf(player.window->toWindow(table[cue]), [](Rgb c) { return isNear(c, buttonYellow, 60); }) > 0.03)
                return true;
        return false;
    };
    for (const Player* player : {&a, &b}) {
        ASSERT_TRUE(player->waitToSee([&](const Image& s) { return cueShown(*player, s); }, 20s, "names-turn"))
            << player->name << ": no turn cue";
        const Image shot = player->settled();
        player->save(shot, "names");
        for (const int seat : {1, 2})
            EXPECT_LE(strayInBand(shot, *player->window, table, seat), 4)
                << player->name << ": writing runs out of player " << seat << "'s name, total, dealer marker or turn cue";
    }
}

// [Notices] Each notice over the board can be read, and only one shows at a time. B reaches the relay
// through a proxy that the test makes slow, then cuts; so does A, later:
//   - A, the host, waits for B's first round while B's link is slow: "Waiting for your opponent...";
//   - B's link goes: A sees B away with the seconds its place is kept, B sees itself reconnecting;
//   - A's link goes too: A is reconnecting, and that alone shows, not also B being away;
//   - both come back; B quits: A is offered the win, claims it, and is told it won.
// Each notice's text and controls stand out from its panel, nothing is drawn on the panel outside the places
// of its parts (which do not overlap), and the board behind is dimmed once: no second notice lies under it.
struct Notice {
    std::string name;                // the panel
    std::vector<std::string> parts;  // what it shows: texts, and controls (named "...Button")
};

void expectReadable(const Player& player, const Image& shot, Rgb bareFelt, const Layout& table, const Notice& notice) {
    const GameWindow& window = *player.window;
    const Rect box = window.toWindow(table[notice.name + "/Box"]);
    const Rgb panel = shot.meanOf({box.x + box.w * 0.01f, box.y + box.h * 0.3f, box.w * 0.03f, box.h * 0.4f});
    // Dimmed once: the felt beside the board shows through the notice's backdrop at about 45 %.
    const Rgb felt = shot.meanOf(window.toWindow(Rect{10, 900, 60, 120}));
    const double dimmed = static_cast<double>(felt.g) / std::max(bareFelt.g, 1);
    EXPECT_NEAR(dimmed, 0.45, 0.1) << player.name << ", " << notice.name << ": the felt is dimmed to " << dimmed
                                   << " of its light (0.2 would be two notices)";
    std::vector<Rect> places;
    for (const std::string& part : notice.parts) {
        const Rect place = window.toWindow(table[notice.name + "/" + part]);
        for (const Rect& other : places) EXPECT_FALSE(overlap(place, other)) << notice.name << ": " << part << " overlaps";
        places.push_back(place);
        const bool control = part.ends_with("Button");
        // A control is told by its own colour, and its caption stands out from that; a text from the panel.
        const Rgb ground = control ? shot.meanOf(edgeOf(place)) : panel;
        if (control) {
            EXPECT_TRUE(showsButton(shot, window, table[notice.name + "/" + part]) ||
                        showsSecondaryButton(shot, window, table[notice.name + "/" + part]))
                << player.name << ", " << notice.name << ": " << part << " is not drawn as a control";
        }
        const double contrast = contrastRatio(inkOf(shot, control ? place.inner(0.9f) : place, ground), ground);
        EXPECT_GE(contrast, 4.5) << player.name << ", " << notice.name << ": " << part << " has a contrast of " << contrast;
    }
    EXPECT_LE(strayPixels(shot, box.inner(0.98f), panel, places), 4)
        << player.name << ", " << notice.name << ": something is drawn outside the places of its parts";
}

TEST(OnlineWindow, NoticesOverTheBoardCanBeReadAndShowOneAtATime) {
    XServer x(2 * windowWidth, windowHeight, artefacts / "logs" / "notices-xvfb.log");
    Relay relay("notices");
    ASSERT_TRUE(relay.port) << "the relay did not say its port within 10 s: see " << relay.log;
    test::LossyProxy linkA(static_cast<unsigned short>(std::stoi(*relay.port)));
    test::LossyProxy linkB(static_cast<unsigned short>(std::stoi(*relay.port)));
    const Player a(x, "notices-A", linkA.url(), 0);
    ASSERT_TRUE(a.window) << "no window of game A within 30 s";
    const Player b(x, "notices-B", linkB.url(), windowWidth);
    ASSERT_TRUE(b.window) << "no window of game B within 30 s";

    const Notice waiting{"WaitingPanel", {"Message"}};
    const Notice away{"OpponentAwayPanel", {"Message", "SecondsLeft", "MainMenuButton"}};
    const Notice reconnecting{"ReconnectingPanel", {"Message", "MainMenuButton"}};
    const Notice gone{"OpponentDisconnectedPanel", {"Message", "ClaimWinButton", "MainMenuButton"}};
    const Notice won{"OpponentDisconnectedPanel", {"Message", "MainMenuButton"}};
    std::vector<std::string> names{"MenuButton", "QuitButton"};
    for (const Notice* notice : {&waiting, &away, &reconnecting, &gone}) {
        names.push_back(notice->name + "/Box");
        for (const std::string& part : notice->parts) names.push_back(notice->name + "/" + part);
    }
    const Layout table = Layout::ofGameScreen(names);
    const auto logOf = [](const Player& p) { return p.profile / "pellandry.log"; };
    const auto noticeShown = [&](const Player& p, const Notice& notice) {
        return [&p, &notice, &table](const Image& s) {
            const Rect box = p.window->toWindow(table[notice.name + "/Box"]);
            return isNear(s.meanOf({box.x + box.w * 0.01f, box.y + box.h * 0.3f, box.w * 0.03f, box.h * 0.4f}), {26, 31, 41}, 14);
        };
    };

    // B's link takes seconds each way while it joins, so A's first round waits for B's readiness a while.
    ASSERT_NO_FATAL_FAILURE(createAndJoin(a, b, relay, lobbyLayout(), [&] { linkB.setDelay(3s); }));
    Image shot;
    ASSERT_TRUE(waitForLine(logOf(a), std::regex("^(Sending start next round event)$"), 20s)) << "A never started a round";
    ASSERT_TRUE(a.waitToSee(noticeShown(a, waiting), 10s, "waiting", &shot)) << "A shows no notice while B is slow";
    a.save(shot, "1-waiting");
    linkB.setDelay(0ms);
    const Rect& centreCell = table["Space12"];
    for (const Player* player : {&a, &b})
        ASSERT_TRUE(player->waitToSee([&](const Image& s) { return cardShare(s, *player->window, centreCell) > 0.45; }, 30s,
                                      "game-start"))
            << player->name << ": no game screen with the starter card on the centre cell";
    const Image bareA = a.settled();
    const Image bareB = b.settled();
    const Rgb feltA = bareA.meanOf(a.window->toWindow(Rect{10, 900, 60, 120}));
    const Rgb feltB = bareB.meanOf(b.window->toWindow(Rect{10, 900, 60, 120}));
    expectReadable(a, shot, feltA, table, waiting);

    // B's link goes, and stays away.
    linkB.setRefusing(true);
    linkB.cutAll();
    ASSERT_TRUE(waitForLine(logOf(a), std::regex("^(Other player is away): "), 30s)) << "A never heard that B is away";
    ASSERT_TRUE(waitForLine(logOf(b), std::regex("^(Connection lost, reconnecting): "), 30s)) << "B never knew it dropped";
    ASSERT_TRUE(a.waitToSee(noticeShown(a, away), 10s, "away"));
    ASSERT_TRUE(b.waitToSee(noticeShown(b, reconnecting), 10s, "reconnecting"));
    shot = a.settled();
    a.save(shot, "2-away");
    expectReadable(a, shot, feltA, table, away);
    shot = b.settled();
    b.save(shot, "2-reconnecting");
    expectReadable(b, shot, feltB, table, reconnecting);

    // A's link goes too: A is reconnecting while B is away.
    linkA.setRefusing(true);
    linkA.cutAll();
    ASSERT_TRUE(waitForLine(logOf(a), std::regex("^(Connection lost, reconnecting): "), 30s)) << "A never knew it dropped";
    shot = a.settled();
    a.save(shot, "3-reconnecting-while-B-is-away");
    expectReadable(a, shot, feltA, table, reconnecting);

    // Both come back, and B leaves for good.
    linkA.setRefusing(false);
    linkB.setRefusing(false);
    ASSERT_TRUE(waitForLine(logOf(a), std::regex("^(Other player is back): "), 60s)) << "B never came back";
    ASSERT_TRUE(a.waitToSee([&](const Image& s) { return !noticeShown(a, away)(s); }, 30s, "both-back"));
    ASSERT_TRUE(b.waitToSee([&](const Image& s) { return !noticeShown(b, reconnecting)(s); }, 30s, "both-back"));
    b.window->tap(table.centreOf("MenuButton"));
    ASSERT_TRUE(b.waitToSee([&](const Image& s) { return showsSecondaryButton(s, *b.window, table["QuitButton"]); }, 10s,
                            "in-game-menu"));
    b.window->tap(table.centreOf("QuitButton"));
    ASSERT_TRUE(waitForLine(logOf(a), std::regex("^(Other player has left room)$"), 30s)) << "A never heard that B left";
    ASSERT_TRUE(a.waitToSee(noticeShown(a, gone), 10s, "gone"));
    shot = a.settled();
    a.save(shot, "4-claim");
    expectReadable(a, shot, feltA, table, gone);

    a.window->tap(table.centreOf(gone.name + "/ClaimWinButton"));
    ASSERT_TRUE(a.waitToSee([&](const Image& s) { return !showsButton(s, *a.window, table[gone.name + "/ClaimWinButton"]); },
                            10s, "claimed"));
    shot = a.settled();
    a.save(shot, "5-you-win");
    expectReadable(a, shot, feltA, table, won);
}

}  // namespace
}  // namespace test
