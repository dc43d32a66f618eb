// online: one device of an online match, headless, with the computer playing this device's seat. It goes
// through the real lobby (the menu screen's buttons and fields, as a player presses them) and the real
// game screen, so two of these on one relay play the match two windows would, and print the same boards.

#include <CLI/CLI.hpp>

#include <chrono>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "apps/cli/Command.h"
#include "engine/App.h"
#include "engine/Button.h"
#include "engine/Node.h"
#include "engine/TextInput.h"
#include "engine/TextLabel.h"
#include "match/BoardSpace.h"
#include "match/Game.h"
#include "menus/PreferenceKeys.h"
#include "net/Multiplayer.h"
#include "net/TrustedAuthorities.h"
#include "net/WebSocketConnection.h"
#include "net/wire/Codec.h"
#include "opponent/ComputerPlayer.h"
#include "screens/Device.h"
#include "screens/ScreenNames.h"

namespace cli {
namespace {

struct OnlineOptions {
    std::string server;
    std::string tlsCa;  // authorities trusted for wss:// besides the system's
    bool create = false;
    std::string join;
    std::string difficulty = "normal";
    std::string name;
    bool json = false;
    bool verbose = false;
};

const std::map<std::string, std::int32_t>& levels() {
    static const std::map<std::string, std::int32_t> byName{{"easy", 0}, {"normal", 1}, {"hard", 2}};
    return byName;
}

// Where the match went wrong, for the one line the player reads before the exit.
struct Stopped {
    std::string reason;
};

std::string jsonText(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// One device, stepped on its own clock at sixty frames a second of game time, with a short real pause per
// frame so that the network has time to answer.
class OnlineDevice {
public:
    explicit OnlineDevice(const OnlineOptions& options) {
        engine::AppOptions appOptions;
        appOptions.logToStandardError = options.verbose;
        device = std::make_unique<engine::App>(appOptions);
        screens::setUpDevice(*device);
        device->prefs().setString(menus::prefs::player1Name, options.name);
        net::Multiplayer& service = net::multiplayer(*device);
        service.setConnection(
            std::make_unique<net::WebSocketConnection>(service, *net::wire::parseServerAddress(options.server),
                                                       net::TlsSettings{options.tlsCa}));
        device->loadScreen(screens::menuScreen);
    }

    engine::App& app() { return *device; }

    // Steps until `done` holds; throws Stopped after `seconds` of real time.
    void waitFor(const std::function<bool()>& done, double seconds, const std::string& what) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        std::optional<Clock::time_point> opponentGoneAt;
        while (!done()) {
            if (Clock::now() > deadline) throw Stopped{"timed out waiting for " + what};
            if (shown("SelfDisconnectedPanel")) throw Stopped{"the connection to the server was lost"};
            // The other side leaves as soon as its match is over, while this side may still be moving the
            // last card: what it sent before it left still counts, so give it a moment.
            if (shown("OpponentDisconnectedPanel") && !opponentGoneAt) opponentGoneAt = Clock::now();
            if (opponentGoneAt && Clock::now() - *opponentGoneAt > std::chrono::seconds(5))
                throw Stopped{"the other player has left"};
            device->step(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    engine::Node* shown(const std::string& name) const {
        engine::Node* node = device->findNode(name);
        return node != nullptr && node->activeInHierarchy() ? node : nullptr;
    }

    void press(const std::string& name) {
        engine::Node* node = shown(name);
        auto* button = node != nullptr ? node->getComponent<engine::Button>() : nullptr;
        if (button == nullptr || !button->click()) throw Stopped{"cannot press " + name};
    }

    std::string text(const std::string& name) const {
        engine::Node* node = device->findNode(name, true);
        auto* label = node != nullptr ? node->getComponent<engine::TextLabel>() : nullptr;
        return label != nullptr ? label->text : std::string();
    }

private:
    std::unique_ptr<engine::App> device;
};

// The lobby: connects, creates a room (printing its code) or joins one; returns once the game screen is
// loaded. A failure text of the lobby's status line ends the run with that text.
void enterRoom(OnlineDevice& device, const OnlineOptions& options) {
    device.press("PlayButton");
    device.press("OnlineButton");
    const auto lobbyFailed = [&] {
        const std::string status = device.shown("LobbyStatus") ? device.text("LobbyStatus") : "";
        return status.find("Please") != std::string::npos || status.find("Unable") != std::string::npos ||
               status.find("capacity") != std::string::npos || status.find("ended") != std::string::npos;
    };
    device.waitFor([&] { return device.shown("CreateRoomButton") || lobbyFailed(); }, 20, "the server");
    if (lobbyFailed()) throw Stopped{device.text("LobbyStatus")};

    const auto inGame = [&] { return device.app().activeScreenName() == screens::gameScreen; };
    if (options.create) {
        device.press("CreateRoomButton");
        device.waitFor([&] { return device.shown("LobbyInstruction") || lobbyFailed(); }, 20, "the room");
        if (lobbyFailed()) throw Stopped{device.text("LobbyStatus")};
        const std::string status = device.text("LobbyStatus");
        const std::string code = status.substr(status.find(": ") + 2);
        if (options.json) std::cout << "{\"gameId\": " << jsonText(code) << "}" << std::endl;
        else std::cout << "Game ID: " << code << std::endl;
        device.waitFor(inGame, 24 * 3600, "an opponent");
        return;
    }
    device.press("JoinRoomButton");
    engine::Node* field = device.shown("JoinGameInput");
    if (field == nullptr) throw Stopped{"the lobby shows no code field"};
    field->getComponent<engine::TextInput>()->insertText(options.join);
    device.press("ReadyButton");
    device.waitFor([&] { return inGame() || lobbyFailed(); }, 30, "the game");
    if (lobbyFailed()) throw Stopped{device.text("LobbyStatus")};
}

// Seats the computer in this device's place: the host plays player 1, the other device player 2.
void seatComputer(match::Game& game, bool host, std::int32_t difficulty) {
    if (host) {
        auto& player = game.node().addComponent<opponent::ComputerPlayer>();
        player.difficulty = difficulty;
        game.player1ComputerPlayer = &player;
        game.player1Computer = true;
        return;
    }
    auto* player = game.node().getComponent<opponent::ComputerPlayer>();
    if (player == nullptr) throw Stopped{"the game screen has no computer player"};
    player->difficulty = difficulty;
    game.computerPlayer = player;
    game.player2Computer = true;
    // The computer's first move may be due already, if the deal ended while it was being seated.
    game.ifComputerPlayerPlayCard();
}

void printRound(const match::Game& game, std::int32_t dealer, bool json) {
    std::vector<std::string> board;
    for (const engine::Node* cell : game.boardSpaces) {
        const engine::Node* card = cell->getComponent<match::BoardSpace>()->card;
        board.push_back(card != nullptr ? card->name() : "-");
    }
    const std::int32_t points1 = match::scoreOf(game.player1RoundScore);
    const std::int32_t points2 = match::scoreOf(game.player2RoundScore);
    const std::int32_t total1 = match::scoreOf(game.player1Score);
    const std::int32_t total2 = match::scoreOf(game.player2Score);
    if (json) {
        std::cout << "{\"round\": " << game.roundNumber << ", \"dealer\": " << dealer << ", \"board\": [";
        for (std::size_t i = 0; i < board.size(); ++i) std::cout << (i ? ", " : "") << jsonText(board[i]);
        std::cout << "], \"scores\": [" << points1 << ", " << points2 << "], \"totals\": [" << total1 << ", " << total2
                  << "]}" << std::endl;
        return;
    }
    std::cout << "round " << game.roundNumber << ": dealer " << dealer << ", points " << points1 << "-" << points2
              << ", totals " << total1 << "-" << total2 << ", board";
    for (const std::string& code : board) std::cout << " " << code;
    std::cout << std::endl;
}

int playOnline(const OnlineOptions& options) {
    OnlineDevice device(options);
    try {
        enterRoom(device, options);
        device.waitFor([&] { return device.app().findFirstActive<match::Game>() != nullptr; }, 10, "the game screen");
        match::Game& game = *device.app().findFirstActive<match::Game>();
        const bool host = net::multiplayer(device.app()).isHost();
        // One frame first: the screen's components start, the computer player finds its game.
        device.app().step(1.0 / 60);
        seatComputer(game, host, levels().at(options.difficulty));

        for (;;) {
            device.waitFor([&] { return game.scoringSummary->activeSelf(); }, 600, "the end of the round");
            // The dealer field may already name the next round's dealer; the one of the scored round is kept.
            printRound(game, game.dealerOfRound(), options.json);
            if (game.gameOverTrigged) break;
            device.press("NextRoundBtn");
            device.waitFor([&] { return !game.scoringSummary->activeSelf(); }, 600, "the next round");
        }
        const std::int32_t total1 = match::scoreOf(game.player1Score);
        const std::int32_t total2 = match::scoreOf(game.player2Score);
        const int winner = total1 == total2 ? 0 : (total1 > total2 ? 1 : 2);
        if (options.json) {
            std::cout << "{\"winner\": " << winner << ", \"totals\": [" << total1 << ", " << total2 << "]}" << std::endl;
        } else if (winner == 0) {
            std::cout << "tie at " << total1 << std::endl;
        } else {
            std::cout << "winner: player " << winner << ", " << total1 << "-" << total2 << std::endl;
        }
        net::multiplayer(device.app()).leaveRoom(false);
        device.app().step(1.0 / 60);
        return 0;
    } catch (const Stopped& stopped) {
        std::cerr << "pellandry-cli online: " << stopped.reason << "\n";
        return EXIT_FAILED;
    }
}

}  // namespace

Command addOnlineCommand(CLI::App& parent) {
    auto options = std::make_shared<OnlineOptions>();
    CLI::App* command = parent.add_subcommand(
        "online", "Play one side of an online match through a room server, the computer playing this side, "
                  "and print each round and the winner");
    command->add_option("--server", options->server, "The room server, as ws://HOST:PORT or wss://HOST:PORT")
        ->required()
        ->check(CLI::Validator(
            [](const std::string& text) {
                return net::wire::parseServerAddress(text) ? std::string{} : std::string("expected ") + net::wire::serverAddressForm;
            },
            ""))
        ->type_name("URL");
    command->add_option("--tls-ca", options->tlsCa,
                        "A PEM file of certificate authorities to trust for a wss:// server, besides the system's store")
        ->check(CLI::Validator(CLI::ExistingFile).description(""))
        ->check(CLI::Validator(net::trustedAuthorityProblem, ""))
        ->type_name("FILE");
    auto* create = command->add_flag("--create", options->create, "Create a room and print its game code first");
    auto* join = command->add_option("--join", options->join, "Join the room of this game code")->type_name("CODE");
    create->excludes(join);
    join->excludes(create);
    command->add_option("--difficulty", options->difficulty, "How well the computer plays this side")
        ->check(CLI::IsMember({"easy", "normal", "hard"}));
    // Checked as the relay checks it, so that a name it would refuse is named here rather than failing the
    // connection.
    command->add_option("--name", options->name, "This side's player name, 0 to 32 characters")
        ->required()
        ->check(CLI::Validator(
            [](const std::string& text) {
                return net::wire::isValidNickname(text)
                           ? std::string{}
                           : std::string("a player name is 0 to 32 characters of UTF-8, without control characters");
            },
            ""));
    command->add_flag("--json", options->json, "One JSON object per line");
    command->add_flag("--verbose", options->verbose, "The game's log on standard error");
    return {command, [options] {
                if (!options->create && options->join.empty()) {
                    std::cerr << "pellandry-cli online: give --create or --join CODE\n";
                    return EXIT_USAGE;
                }
                return playOnline(*options);
            }};
}

}  // namespace cli
