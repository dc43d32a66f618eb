// online: one device of an online match, headless, with the computer playing this device's seat. It goes
// through the real lobby (the menu screen's buttons and fields, as a player presses them) and the real
// game screen, so two of these on one relay play the match two windows would, and print the same boards.
//
// With --state, the joining side keeps its place in a file as it plays. Started again after it was killed,
// it takes the place back instead of joining afresh: the relay replays the match since the host loaded the
// game screen (the deals and every placement), the game screen is rebuilt from that replay with this side's
// own placements laid as they come (none is played again), and only then does the computer take its seat.

#include <CLI/CLI.hpp>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "apps/cli/Command.h"
#include "apps/cli/Messages.h"
#include "apps/cli/PlaceFile.h"
#include "engine/App.h"
#include "engine/Button.h"
#include "engine/Node.h"
#include "engine/TextInput.h"
#include "engine/TextLabel.h"
#include "match/BoardSpace.h"
#include "match/Game.h"
#include "menus/JoinRefusal.h"
#include "menus/PreferenceKeys.h"
#include "net/Multiplayer.h"
#include "net/TrustedAuthorities.h"
#include "net/WebSocketConnection.h"
#include "net/wire/Codec.h"
#include "opponent/ComputerPlayer.h"
#include "records/MatchShelf.h"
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
    std::string stateFile;  // where this side's place is kept; empty: nowhere
    std::string recordFolder;  // where the match's record is kept; empty: nowhere
};

const std::map<std::string, std::int32_t>& levels() {
    static const std::map<std::string, std::int32_t> byName{{"easy", 0}, {"normal", 1}, {"hard", 2}};
    return byName;
}

// Where the match went wrong, for the one line the player reads before the exit.
struct Stopped {
    std::string reason;
    bool placeGone = false;  // the room no longer keeps this side's place: a state file of it is of no use
};

std::string jsonText(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// One device, stepped on its own clock at sixty frames a second of game time, with a short real pause per
// frame so that the network has time to answer.
class OnlineDevice {
public:
    // `keptPlace`: the place to take back rather than join afresh.
    OnlineDevice(const OnlineOptions& options, const std::optional<net::KeptPlace>& keptPlace) {
        engine::AppOptions appOptions;
        appOptions.logToStandardError = options.verbose;
        device = std::make_unique<engine::App>(appOptions);
        screens::setUpDevice(*device);
        if (!options.recordFolder.empty())
            device->provide<records::MatchShelf>(records::folderShelf(options.recordFolder));
        device->prefs().setString(menus::prefs::player1Name, options.name);
        net::Multiplayer& service = net::multiplayer(*device);
        auto made = std::make_unique<net::WebSocketConnection>(service, *net::wire::parseServerAddress(options.server),
                                                               net::TlsSettings{options.tlsCa});
        link = made.get();
        if (keptPlace) link->takePlaceBack(*keptPlace);
        service.setConnection(std::move(made));
        service.addListener(refusals);
        device->loadScreen(screens::menuScreen);
    }
    ~OnlineDevice() { net::multiplayer(*device).removeListener(refusals); }
    OnlineDevice(const OnlineDevice&) = delete;
    OnlineDevice& operator=(const OnlineDevice&) = delete;

    engine::App& app() { return *device; }
    const net::WebSocketConnection& connection() const { return *link; }
    // The relay's last refusal of a join (or of taking the place back): its code and its message.
    const std::optional<std::pair<short, std::string>>& joinRefusal() const { return refusals.last; }
    // Called after every frame that waitFor steps.
    std::function<void()> afterFrame;

    // Steps until `done` holds; throws Stopped after `seconds` of real time.
    void waitFor(const std::function<bool()>& done, double seconds, const std::string& what) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        std::optional<Clock::time_point> opponentGoneAt;
        while (!done()) {
            if (Clock::now() > deadline) throw Stopped{"timed out waiting for " + what};
            // The connection gives up only once the place is gone (its time ran out, or the relay refused it).
            if (shown("SelfDisconnectedPanel")) throw Stopped{"the connection to the server was lost", true};
            // The other side leaves as soon as its match is over, while this side may still be moving the
            // last card: what it sent before it left still counts, so give it a moment.
            if (shown("OpponentDisconnectedPanel") && !opponentGoneAt) opponentGoneAt = Clock::now();
            if (opponentGoneAt && Clock::now() - *opponentGoneAt > std::chrono::seconds(5))
                throw Stopped{"the other player has left", true};
            device->step(1.0 / 60);
            if (afterFrame) afterFrame();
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
    struct Refusals : net::RoomListener {
        std::optional<std::pair<short, std::string>> last;
        void onJoinRoomFailed(short code, const std::string& message) override { last = {code, message}; }
    };

    std::unique_ptr<engine::App> device;
    net::WebSocketConnection* link = nullptr;  // the room service's
    Refusals refusals;
};

// Writes the place to the state file whenever it changes, at most once a frame (a frame hook of the
// device, after the room service's delivery).
class PlaceKeeper {
public:
    PlaceKeeper(OnlineDevice& device, std::string file, std::string server, std::optional<net::KeptPlace> written)
        : device(device), file(std::move(file)), server(std::move(server)), written(std::move(written)) {
        hook = device.app().addFrameHook([this] { keep(); });
    }
    ~PlaceKeeper() { device.app().removeFrameHook(hook); }
    PlaceKeeper(const PlaceKeeper&) = delete;
    PlaceKeeper& operator=(const PlaceKeeper&) = delete;

    // The match is over for this place: the file goes, and nothing writes it again.
    void settle() {
        device.app().removeFrameHook(std::exchange(hook, 0));
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    }

private:
    void keep() {
        std::optional<net::KeptPlace> place = device.connection().keptPlace();
        if (!place || place == written) return;
        const std::string failure = writePlaceFile(file, PlaceRecord{server, *place});
        // Play goes on: the match is worth more than the chance to take it back after a crash.
        if (!failure.empty() && !warned) std::cerr << "pellandry-cli online: cannot keep the place: " << failure << "\n";
        warned = warned || !failure.empty();
        if (failure.empty()) written = std::move(place);
    }

    OnlineDevice& device;
    std::string file;
    std::string server;
    std::optional<net::KeptPlace> written;
    engine::App::HookId hook = 0;
    bool warned = false;
};

// The lobby: connects, creates a room (printing its code), joins one or takes a kept place back; returns
// once the game screen is loaded. A failure text of the lobby's status line ends the run with that text.
void enterRoom(OnlineDevice& device, const OnlineOptions& options, bool resuming) {
    device.press("PlayButton");
    device.press("OnlineButton");
    const auto lobbyFailed = [&] {
        const std::string status = device.shown("LobbyStatus") ? device.text("LobbyStatus") : "";
        return status.find("Please") != std::string::npos || status.find("Unable") != std::string::npos ||
               status.find("capacity") != std::string::npos || status.find("ended") != std::string::npos;
    };
    const auto inGame = [&] { return device.app().activeScreenName() == screens::gameScreen; };
    if (resuming) {
        // The lobby connects as for a join, and the connection asks for the kept place at once.
        device.waitFor([&] { return inGame() || device.joinRefusal() || lobbyFailed(); }, 30, "the place in the room");
        if (const auto& refusal = device.joinRefusal()) {
            const bool gone = refusal->first == net::errorGameDoesNotExist;
            const std::string cause = gone ? "the room has ended or no longer keeps this place"
                                           : menus::joinRefusalCause(refusal->first, refusal->second);
            throw Stopped{"cannot take the place in room " + options.join + " back: " + cause, gone};
        }
        if (lobbyFailed()) throw Stopped{device.text("LobbyStatus")};
        return;
    }
    device.waitFor([&] { return device.shown("CreateRoomButton") || lobbyFailed(); }, 20, "the server");
    if (lobbyFailed()) throw Stopped{device.text("LobbyStatus")};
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

// The game screen can act on the next event of a replay: no deal is being laid out, no card is on its way.
bool gameCanTakeAnEvent(engine::App& app) {
    const auto* game = app.findFirstActive<match::Game>();
    return game == nullptr || (!game->dealInProgress() && !game->cardInMotion());
}

// The replay has all arrived and been acted on.
bool caughtUp(OnlineDevice& device, const match::Game& game) {
    return !device.connection().replaying() && net::multiplayer(device.app()).deliveriesWaiting() == 0 &&
           !game.dealInProgress() && !game.cardInMotion();
}

std::string gameCode(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The place kept in the state file, when it is one this run may take back; throws a usage message else.
struct UnusableStateFile {
    std::string reason;
};

std::optional<PlaceRecord> keptPlaceOf(const OnlineOptions& options, const std::string& server) {
    if (options.stateFile.empty()) return std::nullopt;
    PlaceFileRead read = readPlaceFile(options.stateFile);
    const std::string named = "the state file " + shownInput(options.stateFile);
    if (!read.refusal.empty()) throw UnusableStateFile{"cannot use " + named + ": " + read.refusal + "; it is left as it is"};
    if (read.record && (read.record->server != server || read.record->place.room != gameCode(options.join)))
        throw UnusableStateFile{named + " keeps a place in room " + read.record->place.room + " on " +
                                read.record->server + ": start with that --server and --join, or give another file"};
    return std::move(read.record);
}

// A run that took its place back rebuilds the board from the replay first; once the replay has all been
// acted on, the computer sits down and plays on from there. `keptSeq` is the last event number the earlier
// run had received: the replay reaches at least that far.
void seatComputerAfterReplay(OnlineDevice& device, match::Game& game, bool host, std::int32_t difficulty,
                             std::int64_t keptSeq) {
    if (!device.connection().replayWhole())
        throw Stopped{"the room server no longer keeps the whole match, so it cannot be taken back", true};
    // A room whose host is away hands the role to whoever comes back first: the seats would swap.
    if (host) throw Stopped{"the other player is away too, so the match cannot be taken back now"};
    device.afterFrame = [&device, &game, host, difficulty, keptSeq] {
        if (!game.replayingOwnMoves || !caughtUp(device, game)) return;
        net::multiplayer(device.app()).holdDeliveriesUntil({});
        game.replayingOwnMoves = false;
        const auto place = device.connection().keptPlace();
        if (place && place->lastSeq < keptSeq)
            throw Stopped{"the room server's replay ends before the last event this side had received", true};
        seatComputer(game, host, difficulty);
    };
}

// Prints each round as it is scored, and the winner after the last.
void playToTheEnd(OnlineDevice& device, match::Game& game, bool json) {
    for (;;) {
        device.waitFor([&] { return game.scoringSummary->activeSelf(); }, 600, "the end of the round");
        // The dealer field may already name the next round's dealer; the one of the scored round is kept.
        printRound(game, game.dealerOfRound(), json);
        if (game.gameOverTrigged) break;
        device.press("NextRoundBtn");
        device.waitFor([&] { return !game.scoringSummary->activeSelf(); }, 600, "the next round");
    }
    const std::int32_t total1 = match::scoreOf(game.player1Score);
    const std::int32_t total2 = match::scoreOf(game.player2Score);
    const int winner = total1 == total2 ? 0 : (total1 > total2 ? 1 : 2);
    if (json) {
        std::cout << "{\"winner\": " << winner << ", \"totals\": [" << total1 << ", " << total2 << "]}" << std::endl;
    } else if (winner == 0) {
        std::cout << "tie at " << total1 << std::endl;
    } else {
        std::cout << "winner: player " << winner << ", " << total1 << "-" << total2 << std::endl;
    }
}

int playOnline(const OnlineOptions& options) {
    const std::string server = net::wire::parseServerAddress(options.server)->url();
    std::optional<PlaceRecord> kept;
    try {
        kept = keptPlaceOf(options, server);
    } catch (const UnusableStateFile& unusable) {
        std::cerr << "pellandry-cli online: " << unusable.reason << "\n";
        return EXIT_USAGE;
    }
    const bool resuming = kept.has_value();
    // This run has none of the match: it asks for all the relay kept (everything since the host loaded the
    // game screen), and the number in the file only tells how far the replay must at least reach.
    std::optional<net::KeptPlace> asked;
    if (kept) asked = net::KeptPlace{kept->place.room, kept->place.token, 0};
    OnlineDevice device(options, asked);
    std::unique_ptr<PlaceKeeper> keeper;
    if (!options.stateFile.empty())
        keeper = std::make_unique<PlaceKeeper>(device, options.stateFile, server,
                                               kept ? std::optional<net::KeptPlace>(kept->place) : std::nullopt);
    net::Multiplayer& service = net::multiplayer(device.app());
    // The replay comes in one burst; the game screen takes it an event at a time, as it would from play.
    if (resuming) service.holdDeliveriesUntil([&app = device.app()] { return gameCanTakeAnEvent(app); });
    try {
        enterRoom(device, options, resuming);
        device.waitFor([&] { return device.app().findFirstActive<match::Game>() != nullptr; }, 10, "the game screen");
        match::Game& game = *device.app().findFirstActive<match::Game>();
        const bool host = service.isHost();
        const std::int32_t difficulty = levels().at(options.difficulty);
        // Set before the screen starts: the replay's first events come right after.
        game.replayingOwnMoves = resuming;
        // One frame first: the screen's components start, the computer player finds its game.
        device.app().step(1.0 / 60);
        if (resuming) seatComputerAfterReplay(device, game, host, difficulty, kept->place.lastSeq);
        else seatComputer(game, host, difficulty);
        playToTheEnd(device, game, options.json);
        if (keeper) keeper->settle();
        service.leaveRoom(false);
        device.app().step(1.0 / 60);
        return 0;
    } catch (const Stopped& stopped) {
        if (keeper && stopped.placeGone) keeper->settle();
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
    command->add_option("--record", options->recordFolder,
                        "Keep a record of the match in this folder, one file a match (docs/match-record.md)")
        ->type_name("DIR");
    command->add_option("--state", options->stateFile,
                        "Keep this side's place in FILE as the match goes (the room, its secret token, the last "
                        "event number; mode 0600). Started again with the same --server, --join and FILE after "
                        "the run was cut short, it takes the place back and plays the match on, printing it again "
                        "from round 1; the file goes when the match is over")
        ->needs(join)
        ->type_name("FILE");
    return {command, [options] {
                if (!options->create && options->join.empty()) {
                    std::cerr << "pellandry-cli online: give --create or --join CODE\n";
                    return EXIT_USAGE;
                }
                return playOnline(*options);
            }};
}

}  // namespace cli
