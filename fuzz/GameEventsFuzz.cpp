// Fuzzes the game events that reach the two devices of an online game: the host (player 1) and the guest
// (player 2), each a whole device as the match tests build one, in a room held in this process.
//
// The input decides what happens and when: which device steps its frames, when each device is handed the
// next of the events the room holds for it (in the room's order, as the relay keeps it), what the players
// tap, and which extra events slip in. The extras are what a faulty peer, a faulty room or a replay can
// bring: an event handed over again (a duplicate, or a replay later in the same round), an event handed to
// a device it was not meant for (its own next-round event, the restart request at the guest), an event of
// a member in a role it does not have (a deck or dealer from the guest, a refusal from the guest), payloads
// of the wrong type or range, codes outside 1 to 8, senders that are no member, and decks and deal secrets
// that break the exchange of the online deal.
//
// The input's steps start some well-played placements into the match, and the match is played on well after
// them, so that what they did has to hold up later too.
//
// After every step: each device's board and stacks agree with each other (a card is in one place only, the
// cells filled are the cards gone from the stacks), and whenever nothing is on its way between the devices,
// both show the same cells filled with the same cards, the same player to move, the same stacks, and the
// turn that the placements imply; only the host shows the restart question, only the guest waits for its
// answer. When the guest leaves (confirming a card in the same frame), the host comes to show every card
// the guest showed. A device that refuses a deal (a deck that is not the shuffle of both secrets, a secret
// that does not open its commitment) deals nothing more and says why; the input ends there. A violation
// aborts.
//
// Left out on purpose, because no check on a device can tell them from the real thing: a dealer or
// placement invented in the host's name, a placement invented in the guest's name, a well-formed deal
// commitment invented in either's name, and events of one round replayed into a later one (the events carry
// no round number). Each device draws its deal secrets from its seed (TableDriver), so an input replays
// exactly.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "TableDriver.h"
#include "cards/Deck.h"
#include "engine/App.h"
#include "engine/Random.h"
#include "match/BoardSpace.h"
#include "match/EventHandler.h"
#include "match/Game.h"
#include "net/Multiplayer.h"
#include "screens/ScreenNames.h"

namespace {

using match::EventHandler;
using test::TableDriver;

constexpr int hostSeat = 0;
constexpr int guestSeat = 1;

// PELLANDRY_FUZZ_TRACE=1 prints each step, to read a crashing input back.
const bool tracing = std::getenv("PELLANDRY_FUZZ_TRACE") != nullptr;

void trace(const std::string& line) {
    if (tracing) std::fprintf(stderr, "%s\n", line.c_str());
}

std::string textOf(const net::EventPayload& content) {
    if (const auto* number = std::get_if<std::int32_t>(&content)) return std::to_string(*number);
    if (const auto* texts = std::get_if<std::vector<std::string>>(&content))
        return "[" + std::to_string(texts->size()) + " texts" + (texts->empty() ? "" : " from " + texts->front()) + "]";
    return "-";
}

const char* seatName(int seat) { return seat == 0 ? "host" : "guest"; }

std::function<void()> beforeAbort;  // prints the devices' logs when tracing

[[noreturn]] void violation(const std::string& what) {
    std::fprintf(stderr, "invariant broken: %s\n", what.c_str());
    if (tracing && beforeAbort) beforeAbort();
    std::abort();
}

// What the room holds for one device, in the room's order.
struct Pending {
    bool memberLeft = false;  // the guest has left the room
    bool screenLoad = false;
    std::string screen;
    std::uint8_t code = 0;
    net::EventPayload content;
    int sender = 0;
    std::size_t sentIndex = 0;  // its place among everything sent
};

// One event a device sent, as the room carried it.
struct Sent {
    std::uint8_t code;
    net::EventPayload content;
    int sender;
    net::Receivers receivers;
    std::int32_t senderRound;  // the sender's round number when it sent the event
};

// A room of two seats that hands each device what is meant for it only when the fuzzer says so.
class ScriptedRoom {
public:
    void join(int seat, net::Multiplayer& device, const std::string& nickname) {
        devices[seat] = &device;
        device.setConnection(std::make_unique<Connection>(*this, seat));
        device.setOfflineMode(false);
        device.setAutomaticallySyncScreen(true);
        device.setNickname(nickname);
        device.receiveConnectedToMaster();
        std::vector<net::Member> roster;
        for (int s = 0; s <= seat; ++s)
            roster.push_back(net::Member{s + 1, s == 0 ? "Ada" : "Bea", s == seat, s == 0, false});
        device.receiveRoomJoined("ROOM", roster);
        if (seat == guestSeat) devices[hostSeat]->receiveMemberEntered(net::Member{2, nickname, false, false, false});
    }

    // Hands the next thing held for the seat over to its device; false when nothing is held.
    bool deliverNext(int seat) {
        if (held[seat].empty() || gone[seat]) return false;
        Pending next = std::move(held[seat].front());
        held[seat].pop_front();
        trace(std::string("  deliver to ") + seatName(seat) + ": " +
              (next.screenLoad ? "screen " + next.screen
                               : "event " + std::to_string(next.code) + " " + textOf(next.content) + " from " +
                                     std::to_string(next.sender)));
        if (next.memberLeft) {
            trace(std::string("  deliver to ") + seatName(seat) + ": the guest left");
            devices[seat]->receiveMemberLeft(2, true, std::nullopt, true);  // it said leave, as the Main Menu does
            return true;
        }
        if (!next.screenLoad) {
            passed[seat] = next.sentIndex + 1;
            lastHanded[seat] = next.sentIndex;
        }
        if (next.screenLoad) devices[seat]->receiveScreenLoad(next.screen);
        else devices[seat]->receiveEvent(next.code, std::move(next.content), next.sender);
        return true;
    }
    bool nothingHeld() const { return held[hostSeat].empty() && held[guestSeat].empty(); }
    // How many of the events sent so far the seat has come past in the room's order: the ones it may be
    // handed again without overtaking anything.
    std::size_t passedBy(int seat) const { return held[seat].empty() ? sent.size() : passed[seat]; }
    // The last event handed to the seat, if any.
    std::optional<std::size_t> lastHandedTo(int seat) const { return lastHanded[seat]; }

    // The host hears of it after the guest's last events, as the room hands things over in one order.
    void guestLeaves() {
        if (gone[guestSeat]) return;
        gone[guestSeat] = true;
        held[guestSeat].clear();
        devices[guestSeat]->receiveLeftRoom();
        Pending left;
        left.memberLeft = true;
        held[hostSeat].push_back(std::move(left));
    }
    bool guestGone() const { return gone[guestSeat]; }

    std::vector<Sent> sent;
    std::function<std::int32_t(int seat)> roundOf;  // the round number a seat's match is in

private:
    class Connection final : public net::RoomConnection {
    public:
        Connection(ScriptedRoom& room, int seat) : room(room), seat(seat) {}
        void connect(const std::string&, const std::string&) override {}
        void disconnect() override {}
        void setNickname(const std::string&) override {}
        void createRoom(const std::string&, const net::RoomSettings&) override {}
        void joinRoom(const std::string&) override {}
        void leaveRoom(bool) override {
            if (seat == guestSeat) room.guestLeaves();
        }
        void sendEvent(std::uint8_t code, const net::EventPayload& content, net::Receivers receivers) override {
            if (room.gone[seat]) return;
            room.sent.push_back({code, content, seat + 1, receivers, room.roundOf(seat)});
            for (int to = 0; to < 2; ++to) {
                const bool reaches = receivers == net::Receivers::all || (receivers == net::Receivers::host && to == hostSeat) ||
                                     (receivers == net::Receivers::others && to != seat);
                if (reaches && !room.gone[to])
                    room.held[to].push_back(Pending{false, false, {}, code, content, seat + 1, room.sent.size() - 1});
            }
        }
        void sendScreenLoad(const std::string& screenName) override {
            for (int to = 0; to < 2; ++to)
                if (to != seat && !room.gone[to]) room.held[to].push_back(Pending{false, true, screenName, 0, {}, 0, 0});
        }
        void poll() override {}

    private:
        ScriptedRoom& room;
        int seat;
    };

    net::Multiplayer* devices[2] = {nullptr, nullptr};
    std::deque<Pending> held[2];
    std::size_t passed[2] = {0, 0};
    std::optional<std::size_t> lastHanded[2];
    bool gone[2] = {false, false};
};

std::vector<std::string> shuffledDeck(std::uint64_t seed) {
    std::vector<std::string> deck = cards::Deck::GenerateDeck();
    engine::Random random(seed);
    cards::Deck::Shuffle(deck, random);
    return deck;
}

class Match {
public:
    explicit Match(std::uint64_t seed) : tables{TableDriver(options(seed)), TableDriver(options(seed + 1))} {
        room.roundOf = [this](int seat) {
            match::Game* g = game(seat);
            return g != nullptr ? g->roundNumber : -1;
        };
        beforeAbort = [this] { traceLogs(); };
        room.join(hostSeat, net::multiplayer(tables[hostSeat].app()), "Ada");
        room.join(guestSeat, net::multiplayer(tables[guestSeat].app()), "Bea");
        net::multiplayer(tables[hostSeat].app()).loadScreen(screens::gameScreen);
        frame(hostSeat);
        room.deliverNext(guestSeat);  // the host's screen load
        frame(guestSeat);
        frame(guestSeat);
    }

    ~Match() { beforeAbort = nullptr; }
    Match(const Match&) = delete;
    Match& operator=(const Match&) = delete;

    match::Game* game(int seat) {
        engine::App& app = tables[seat].app();
        if (app.activeScreenName() != screens::gameScreen) return nullptr;
        // Looked up once per load of the screen: the search walks the whole screen.
        if (gameLoadedAt[seat] != app.screenLoadedAtFrame() || games[seat] == nullptr) {
            games[seat] = app.findFirstActive<match::Game>();
            gameLoadedAt[seat] = app.screenLoadedAtFrame();
        }
        return games[seat];
    }

    void frame(int seat) {
        if (seat == guestSeat && room.guestGone()) return;
        if (tracing) {
            match::Game* g = game(seat);
            if (g != nullptr)
                trace(std::string("  frame ") + seatName(seat) + " round " + std::to_string(g->roundNumber) +
                      (g->dealInProgress() ? " dealing" : "") + (g->roundInPlay() ? " in play" : "") + " dealer " +
                      std::to_string(g->dealer) + " to move " + std::to_string(g->currentPlayer) + " stacks " +
                      std::to_string(g->player1CardList.size()) + "/" + std::to_string(g->player2CardList.size()));
        }
        tables[seat].frame(frameSeconds);
        ++framesSinceDelivery[seat];
    }

    void deliver(int seat) {
        if (room.deliverNext(seat)) framesSinceDelivery[seat] = 0;
    }

    // [What a person does]
    // A tap takes two frames of its device: the press and the release.
    void tapCell(int seat, int cell) {
        if (game(seat) == nullptr || (seat == guestSeat && room.guestGone())) return;
        tables[seat].tapCell(cell);
        framesSinceDelivery[seat] += 2;
    }
    void tapIfShown(int seat, const char* control) {
        if (seat == guestSeat && room.guestGone()) return;
        if (!tables[seat].isShown(control)) return;
        tables[seat].tapControl(control);
        framesSinceDelivery[seat] += 2;
    }

    // [Extra events]
    // An event the room has already handed over, handed to a device again (one of its receivers, or one it
    // was not meant for) within the round the sender sent it in; never ahead of what the room still holds
    // for that device.
    // `recent`: one of the last few (a duplicate), otherwise any of them (a replay).
    void replay(bool recent, std::size_t index, int seat) {
        const std::size_t passed = room.passedBy(seat);
        if (passed == 0 || (seat == guestSeat && room.guestGone())) return;
        if (recent && index % 4 == 0 && room.lastHandedTo(seat)) {
            // The event just handed over, again right behind it, before the device has acted on either.
            const Sent& event = room.sent[*room.lastHandedTo(seat)];
            trace(std::string("  duplicate to ") + seatName(seat) + ": event " + std::to_string(event.code) + " " +
                  textOf(event.content) + " from " + std::to_string(event.sender));
            net::multiplayer(tables[seat].app()).receiveEvent(event.code, event.content, event.sender);
            framesSinceDelivery[seat] = 0;
            return;
        }
        const Sent& event = room.sent[recent ? passed - 1 - index % std::min<std::size_t>(passed, 4) : index % passed];
        match::Game* target = game(seat);
        // A replay into a later round, or into a deal that is still to lay out the round, looks like a
        // fresh event of that round; see the header.
        if (target == nullptr || target->roundNumber != event.senderRound || target->dealInProgress()) return;
        if (framesSinceDelivery[seat] < 2) return;  // the device has not yet acted on all it was handed
        trace(std::string("  replay to ") + seatName(seat) + ": event " + std::to_string(event.code) + " " +
              textOf(event.content) + " from " + std::to_string(event.sender));
        net::multiplayer(tables[seat].app()).receiveEvent(event.code, event.content, event.sender);
        framesSinceDelivery[seat] = 0;
    }

    // An event that no real sender of that name could have sent in that form.
    void forge(FuzzedDataProvider& data, int seat) {
        if (seat == guestSeat && room.guestGone()) return;
        static constexpr std::uint8_t codes[] = {1, 2, 3, 4, 5, 6, 0, 7, 8, 9, 200};
        const std::uint8_t code = data.PickValueInArray(codes);
        static constexpr int senders[] = {1, 2, 9, -1, 0};
        const int sender = data.PickValueInArray(senders);
        net::EventPayload content;
        switch (data.ConsumeIntegralInRange<int>(0, 6)) {
            case 0: break;
            case 1: content = data.ConsumeIntegralInRange<std::int32_t>(-2, 27); break;
            case 2: content = data.ConsumeIntegral<std::int32_t>(); break;
            case 3: content = shuffledDeck(data.ConsumeIntegral<std::uint16_t>()); break;
            case 4: {
                std::vector<std::string> deck = shuffledDeck(data.ConsumeIntegral<std::uint16_t>());
                if (data.ConsumeBool()) deck.pop_back();
                else deck[data.ConsumeIntegralInRange<std::size_t>(0, 51)] = data.ConsumeBool() ? "S1" : deck[0];
                content = deck;
                break;
            }
            case 5: content = std::vector<std::string>{data.ConsumeRandomLengthString(8)}; break;
            case 6: {
                // A deal commitment or secret in form, for one of the first rounds: random digits.
                std::vector<std::string> texts{std::to_string(data.ConsumeIntegralInRange<int>(1, 3))};
                for (int n = data.ConsumeIntegralInRange<int>(1, 2); n > 0; --n) {
                    std::string digits;
                    for (int i = 0; i < 64; ++i) digits += "0123456789abcdef"[data.ConsumeIntegralInRange<int>(0, 15)];
                    texts.push_back(std::move(digits));
                }
                content = std::move(texts);
                break;
            }
        }
        if (!undetectable(code, content, sender)) {
            trace(std::string("  forge to ") + seatName(seat) + ": event " + std::to_string(code) + " " +
                  textOf(content) + " from " + std::to_string(sender));
            net::multiplayer(tables[seat].app()).receiveEvent(code, content, sender);
            framesSinceDelivery[seat] = 0;
        }
    }

    // [Playing on] Before and after the input's own steps, the match goes on as two well-behaved devices play
    // it: the room hands everything over, and the player to move takes the first empty cell. What the input
    // did must not leave the devices apart later either.
    void playOn(int placements) {
        for (int turn = 0; turn < placements; ++turn) {
            if (stopped() || !settle()) return;
            check();
            match::Game* host = game(hostSeat);
            match::Game* guest = game(guestSeat);
            if (host == nullptr || guest == nullptr) return;
            if (!host->roundInPlay() && !guest->roundInPlay()) {
                tapIfShown(hostSeat, "NextRoundBtn");
                tapIfShown(guestSeat, "NextRoundBtn");
                continue;
            }
            const int mover = host->currentPlayer == 1 ? hostSeat : guestSeat;
            match::Game* g = game(mover);
            if (g == nullptr || !g->roundInPlay()) return;
            const int cell = tables[mover].firstEmptyCell();
            if (cell < 0) return;
            trace(std::string("  play on: ") + seatName(mover) + " places on " + std::to_string(cell));
            tapCell(mover, cell);
            tapIfShown(mover, "ConfirmBtn");
            check();
        }
    }

    // The last lines of both devices' logs, when tracing.
    void traceLogs() {
        if (!tracing) return;
        for (const int seat : {hostSeat, guestSeat}) {
            const auto& lines = tables[seat].app().log().lines();
            trace(std::string("log of the ") + seatName(seat) + ":");
            for (std::size_t i = lines.size() > 40 ? lines.size() - 40 : 0; i < lines.size(); ++i) trace("    " + lines[i]);
        }
    }

    // A device refused a deal: the match stopped there, and the input ends.
    bool stopped() {
        for (const int seat : {hostSeat, guestSeat})
            if (match::Game* g = game(seat); g != nullptr && g->dealRefused()) return true;
        return false;
    }

    // [The invariant]
    void check() {
        for (int seat = 0; seat < 2; ++seat)
            if (match::Game* g = game(seat)) checkOneDevice(*g, seat);
        if (stopped()) return;
        checkBothDevices();
        // Only the host is asked to restart, and only the guest waits for the answer.
        if (!room.guestGone() && game(guestSeat) != nullptr && tables[guestSeat].isShown("ConfirmRestartDialog"))
            violation("the guest shows the host's restart question");
        if (game(hostSeat) != nullptr && tables[hostSeat].isShown("WaitingForRestart"))
            violation("the host waits for an answer to a restart request");
    }

    // The guest has left: once the host has been handed everything, it shows every card the guest showed
    // (the host's own placements may still have been on their way to the guest).
    void checkAfterTheGuestLeft(const std::vector<std::string>& guestBoard, std::int32_t guestRound) {
        // All at once, as one poll of a connection hands over what has come: the guest's last events and
        // the news that it has left.
        while (room.deliverNext(hostSeat)) {
        }
        for (int i = 0; i < 600; ++i) frame(hostSeat);
        match::Game* host = game(hostSeat);
        if (host == nullptr || host->roundNumber != guestRound || host->dealInProgress() || host->cardInMotion()) return;
        const std::vector<std::string> hostBoard = boardOf(*host, nullptr);
        for (std::size_t c = 0; c < hostBoard.size(); ++c)
            if (guestBoard[c] != "-" && hostBoard[c] != guestBoard[c])
                violation("the host's board misses what the guest placed before leaving: " + describe(hostBoard) + " / " +
                          describe(guestBoard));
    }

    // The guest's board as the host must come to see it: without a card the guest dropped but never confirmed.
    std::optional<std::vector<std::string>> guestBoardToKeep(std::int32_t& round) {
        match::Game* guest = game(guestSeat);
        if (guest == nullptr || !guest->roundInPlay() || guest->dealInProgress()) return std::nullopt;
        round = guest->roundNumber;
        return boardOf(*guest, guest->placementOpen() ? guest->lastPlayedCard : nullptr);
    }

    ScriptedRoom room;
    TableDriver tables[2];

private:
    static test::TableOptions options(std::uint64_t seed) {
        test::TableOptions o;
        o.seed = seed;
        return o;
    }

    static bool undetectable(std::uint8_t code, const net::EventPayload& content, int sender) {
        if (sender != 1 && sender != 2) return false;
        const auto* number = std::get_if<std::int32_t>(&content);
        const auto* texts = std::get_if<std::vector<std::string>>(&content);
        switch (code) {
            case EventHandler::SendDealCommitmentEventCode:
                // Taken in the player's name if it comes first; then the real one is the one refused.
                // (The guest's names the host's commitment, which random digits never do.)
                return sender == 1 && texts != nullptr && texts->size() == 2 && texts->at(1).size() == 64;
            case EventHandler::SendDealerEventCode: return sender == 1 && number != nullptr && (*number == 1 || *number == 2);
            case EventHandler::SendSwitchPlayerEventCode: return number != nullptr && *number >= 0 && *number < 25;
            // A claim of the win looks the same whoever sends it; one from the other player ends the match.
            case EventHandler::SendClaimWinEventCode: return std::holds_alternative<std::monostate>(content);
            default: return false;
        }
    }

    static std::vector<std::string> boardOf(match::Game& g, const engine::Node* leaveOut) {
        std::vector<std::string> cells;
        for (int c = 0; c < match::boardSize; ++c) {
            engine::Node* card = g.cardOnCell(c);
            cells.push_back(card == nullptr || card == leaveOut ? "-" : card->name());
        }
        return cells;
    }

    // A player's stack, bottom to top, with a card its owner dropped but did not confirm put back on top.
    static std::vector<std::string> stackNames(match::Game& g, std::int32_t player, const engine::Node* open) {
        std::vector<std::string> names;
        for (const engine::Node* card : g.stackOf(player)) names.push_back(card->name());
        if (open != nullptr && g.currentPlayer == player) names.push_back(open->name());
        return names;
    }

    static std::string describe(const std::vector<std::string>& cells) {
        std::string text;
        for (const auto& c : cells) text += c + " ";
        return text;
    }

    void checkOneDevice(match::Game& g, int seat) {
        const std::string who = seat == hostSeat ? "host" : "guest";
        if (g.player1CardList.size() > 12 || g.player2CardList.size() > 12) violation(who + ": a stack holds more than 12 cards");
        if (g.dealRefused()) {
            if (!tables[seat].isShown("OpponentDisconnectedPanel") || tables[seat].isShown("WaitingPanel"))
                violation(who + ": a refused deal without its notice");
            if (g.dealInProgress()) violation(who + ": deals after refusing the deal");
        }
        if (!g.roundInPlay() || g.dealInProgress()) return;
        std::set<std::string> seen;
        int filled = 0;
        for (int c = 0; c < match::boardSize; ++c)
            if (engine::Node* card = g.cardOnCell(c)) {
                ++filled;
                if (!seen.insert(card->name()).second) violation(who + ": a card lies on two cells");
            }
        for (const auto* stack : {&g.player1CardList, &g.player2CardList})
            for (engine::Node* card : *stack)
                if (!seen.insert(card->name()).second) violation(who + ": a card lies in a stack and elsewhere");
        if (g.cardOnCell(match::centreCell) == nullptr) violation(who + ": the starter left the centre");
        const auto placed = static_cast<int>(24 - g.player1CardList.size() - g.player2CardList.size());
        if (filled - 1 != placed)
            violation(who + ": " + std::to_string(filled - 1) + " cells filled for " + std::to_string(placed) + " cards gone from the stacks");
        if (g.currentPlayer != 1 && g.currentPlayer != 2) violation(who + ": no player to move in a round in play");
    }

    // Both devices at rest in the same round with nothing on its way: they must show the same match.
    void checkBothDevices() {
        if (room.guestGone() || !room.nothingHeld()) return;
        match::Game* host = game(hostSeat);
        match::Game* guest = game(guestSeat);
        if (host == nullptr || guest == nullptr || host->roundNumber != guest->roundNumber) return;
        for (match::Game* g : {host, guest})
            if (g->dealInProgress() || g->cardInMotion()) return;
        for (const int seat : {hostSeat, guestSeat})
            if (framesSinceDelivery[seat] < 2) return;
        if (host->roundInPlay() != guest->roundInPlay()) {
            // One device completes the round when the last card has arrived; at rest both have.
            violation("one device completed the round and the other did not");
        }
        if (!host->roundInPlay()) {
            if (host->cardOnCell(match::centreCell) == nullptr) return;  // before the round's deal
            if (boardOf(*host, nullptr) != boardOf(*guest, nullptr)) violation("the completed rounds differ");
            for (const char* label : {"Player1Score", "Player2Score"})
                if (tables[hostSeat].text(label) != tables[guestSeat].text(label)) violation(std::string("the totals differ: ") + label);
            return;
        }
        // The player to move may have dropped a card without confirming it: only its own device shows it.
        const engine::Node* openOnHost = host->placementOpen() ? host->lastPlayedCard : nullptr;
        const engine::Node* openOnGuest = guest->placementOpen() ? guest->lastPlayedCard : nullptr;
        const auto hostBoard = boardOf(*host, openOnHost);
        const auto guestBoard = boardOf(*guest, openOnGuest);
        if (hostBoard != guestBoard) violation("the boards differ: " + describe(hostBoard) + " / " + describe(guestBoard));
        if (host->currentPlayer != guest->currentPlayer) violation("the player to move differs");
        if (host->dealer != guest->dealer) violation("the dealer differs");
        for (const int player : {1, 2})
            if (stackNames(*host, player, openOnHost) != stackNames(*guest, player, openOnGuest))
                violation("the stacks of player " + std::to_string(player) + " differ");
        // The non-dealer places first and the turns alternate: the player to move is the one whose stack
        // is not smaller than the other's (counting an unconfirmed card as still in the stack).
        const std::int32_t dealer = host->dealer;
        const std::int32_t other = dealer == 1 ? 2 : 1;
        const std::size_t dealerLeft = host->stackOf(dealer).size() + (openOnHost != nullptr && host->currentPlayer == dealer ? 1 : 0);
        const std::size_t otherLeft = host->stackOf(other).size() + (openOnHost != nullptr && host->currentPlayer == other ? 1 : 0);
        const std::int32_t implied = dealerLeft == otherLeft ? other : dealer;
        if (dealerLeft != otherLeft && dealerLeft != otherLeft + 1) violation("the stacks are more than one placement apart");
        if (host->currentPlayer != implied) violation("the player to move is not the one the placements imply");
    }

    // Hands everything over and steps both devices until nothing moves; false if they never come to rest.
    bool settle() {
        for (int i = 0; i < 2000; ++i) {
            bool handed = false;
            for (const int seat : {hostSeat, guestSeat})
                while (!room.guestGone() || seat == hostSeat) {
                    if (!room.deliverNext(seat)) break;
                    framesSinceDelivery[seat] = 0;
                    handed = true;
                }
            frame(hostSeat);
            frame(guestSeat);
            check();
            if (handed || !room.nothingHeld()) continue;
            bool resting = framesSinceDelivery[hostSeat] >= 2 && framesSinceDelivery[guestSeat] >= 2;
            for (const int seat : {hostSeat, guestSeat})
                if (match::Game* g = game(seat)) resting = resting && !g->dealInProgress() && !g->cardInMotion();
            if (resting) return true;
        }
        return false;
    }

    // Long frames (a slow device) keep every race of the real thing and play a round in fewer steps.
    static constexpr double frameSeconds = 0.1;

    int framesSinceDelivery[2] = {100, 100};
    match::Game* games[2] = {nullptr, nullptr};
    std::uint64_t gameLoadedAt[2] = {0, 0};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    Match match(data.ConsumeIntegralInRange<std::uint64_t>(1, 64));
    match.check();
    // The input's events and taps start this many well-played placements into the match (past the first
    // round from 24 on), so that they reach every part of a round quickly.
    match.playOn(data.ConsumeIntegralInRange<int>(0, 40));
    for (int step = 0; step < 1500 && data.remaining_bytes() > 0; ++step) {
        const int seat = data.ConsumeBool() ? hostSeat : guestSeat;
        const int action = data.ConsumeIntegralInRange<int>(0, 13);
        trace("step " + std::to_string(step) + ": " + seatName(seat) + " action " + std::to_string(action));
        switch (action) {
            case 0:
            case 1: {
                const int frames = data.ConsumeIntegralInRange<int>(1, 40);
                for (int i = 0; i < frames; ++i) match.frame(seat);
                break;
            }
            case 2: {
                const int frames = data.ConsumeIntegralInRange<int>(1, 40);
                for (int i = 0; i < frames; ++i) {
                    match.frame(hostSeat);
                    match.frame(guestSeat);
                }
                break;
            }
            case 3:
            case 4: {
                const int count = data.ConsumeIntegralInRange<int>(1, 4);
                for (int i = 0; i < count; ++i) match.deliver(seat);
                break;
            }
            case 5: match.tapCell(seat, data.ConsumeIntegralInRange<int>(0, 24)); break;
            case 6: match.tapIfShown(seat, "ConfirmBtn"); break;
            case 7: match.tapIfShown(seat, "UndoBtn"); break;
            case 8: match.tapIfShown(seat, "NextRoundBtn"); break;
            case 9: {
                const bool recent = data.ConsumeBool();
                match.replay(recent, data.ConsumeIntegral<std::uint16_t>(), seat);
                break;
            }
            case 10: match.forge(data, seat); break;
            case 11:
                // The guest asks for a restart, and the host declines.
                if (seat == guestSeat) {
                    match.tapIfShown(guestSeat, "MenuButton");
                    match.tapIfShown(guestSeat, "RestartButton");
                } else {
                    match.tapIfShown(hostSeat, "DeclineButton");
                }
                break;
            case 12: {
                // A player taps a cell and confirms at once (most turns look like this).
                match::Game* g = match.game(seat);
                if (g == nullptr) break;
                match.tapCell(seat, data.ConsumeIntegralInRange<int>(0, 24));
                match.tapIfShown(seat, "ConfirmBtn");
                break;
            }
            case 13: {
                if (match.room.guestGone() || !data.ConsumeBool()) break;
                // The guest confirms and leaves in the same frame.
                match.tapIfShown(guestSeat, "ConfirmBtn");
                std::int32_t round = 0;
                const auto kept = match.guestBoardToKeep(round);
                net::multiplayer(match.tables[guestSeat].app()).leaveRoom(true);
                if (kept) match.checkAfterTheGuestLeft(*kept, round);
                return 0;
            }
        }
        match.check();
        if (match.stopped()) {
            trace("a device refused a deal: the match stops there");
            return 0;
        }
    }
    match.playOn(12);
    return 0;
}
