// The record of the match played by Game, kept on the device's shelf of matches (records/MatchShelf.h) when
// it has one: started at the first deal, when the players' seats and levels are settled (tools seat their
// computers after the screen's start), and written at each round's end and at the match's end.

#include "engine/App.h"
#include "engine/Node.h"
#include "engine/TextLabel.h"
#include "match/BoardSpace.h"
#include "match/ComputerOpponent.h"
#include "match/Game.h"
#include "menus/LoadPrefs.h"
#include "records/MatchRecorder.h"
#include "records/MatchShelf.h"

namespace match {

// These members are defined in a file that includes MatchRecorder.h, because destroying a held
// recorder needs its complete type.
Game::HeldRecorder::HeldRecorder() = default;
// A copy starts without a recorder, so that two games do not share one match record; it makes its
// own at its next recordDeal.
Game::HeldRecorder::HeldRecorder(const HeldRecorder&) {}
Game::HeldRecorder& Game::HeldRecorder::operator=(const HeldRecorder&) {
    kept.reset();
    return *this;
}
Game::HeldRecorder::~HeldRecorder() = default;

// Gives the seat of this device's player, or 0 when no single seat fits: a computer in seat 1, or
// two people sharing the device.
std::int32_t Game::recordedSeat() const {
    if (isOnline()) return isHost() ? 1 : 2;
    if (player1Computer) return 0;
    return player2Computer ? 1 : 0;
}

// Runs at the end of each deal but makes a recorder only when none is held, so later rounds join
// the same record. Without a shelf none is made, and the other record methods then do nothing.
void Game::recordDeal() {
    if (!recorder.kept) {
        auto* shelf = app().findService<records::MatchShelf>();
        if (shelf == nullptr) return;
        records::MatchRecord record;
        record.started = records::utcNow();
        // Seat 1 is tested before seat 2, so two computers count as a simulation and not as a
        // match against the computer.
        record.mode = isOnline()         ? records::MatchMode::online
                      : player1Computer  ? records::MatchMode::simulation
                      : player2Computer  ? records::MatchMode::computer
                                         : records::MatchMode::twoPlayers;
        record.you = recordedSeat();
        const auto* names = app().findFirstActive<menus::LoadPrefs>();
        const auto nameOf = [names](std::int32_t player) {
            const engine::TextLabel* label = names == nullptr ? nullptr : player == 1 ? names->player1Text : names->player2Text;
            return label != nullptr ? label->text : menus::defaultPlayerName(player);
        };
        const auto playerOf = [&](std::int32_t player) {
            records::PlayerRecord seat;
            seat.name = nameOf(player).substr(0, 64);
            if (const ComputerOpponent* computer = computerFor(player)) {
                seat.difficulty = computer->playingDifficulty();
                seat.strength = computer->playingStrength();
            }
            return seat;
        };
        record.player1 = playerOf(1);
        record.player2 = playerOf(2);
        engine::Random letters = app().newRandom();
        // The name is made from record.started before the record is moved into the recorder below.
        std::string name = records::newMatchName(record.started, letters);
        recorder.kept = std::make_unique<records::MatchRecorder>(*shelf, app().log(), std::move(record), std::move(name));
    }
    // Codes run from the bottom of the stack to its top, so the card played first is the last in
    // the list.
    const auto codesOf = [](const std::vector<engine::Node*>& stack) {
        std::vector<std::string> codes;
        for (const engine::Node* card : stack) codes.push_back(card->name());
        return codes;
    };
    const engine::Node* starter = cardOnCell(centreCell);
    recorder.kept->startRound(roundDealer, codesOf(player1CardList), codesOf(player2CardList),
                              starter != nullptr ? starter->name() : std::string());
}

void Game::recordPlacement(std::int32_t player, const engine::Node* card, std::int32_t cell) {
    if (recorder.kept && card != nullptr) recorder.kept->place(player, card->name(), cell);
}

void Game::recordRoundEnd(std::int32_t round1, std::int32_t round2, std::int32_t total1, std::int32_t total2) {
    if (!recorder.kept) return;
    recorder.kept->completeRound(round1, round2, total1, total2);
    // Equal totals at or above WINNING_SCORE end the match as a draw with winner 0, where
    // isGameOver answers 3.
    if (total1 >= WINNING_SCORE || total2 >= WINNING_SCORE)
        recordEnd(records::MatchEnd::scored, total1 > total2 ? 1 : total2 > total1 ? 2 : 0);
}

// Scored, claimed and abandoned matches all end through here; leftBy names the seat that left, if
// one did.
void Game::recordEnd(records::MatchEnd end, std::int32_t winner, std::int32_t leftBy) {
    if (recorder.kept) recorder.kept->finish(end, winner, leftBy);
}

}  // namespace match
