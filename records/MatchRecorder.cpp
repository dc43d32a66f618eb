#include "records/MatchRecorder.h"

#include "engine/Log.h"
#include "records/MatchRecordJson.h"
#include "records/MatchShelf.h"

namespace records {

MatchRecorder::MatchRecorder(MatchShelf& shelf, engine::Log& log, MatchRecord record, std::string name)
    : shelf(shelf), log(log), kept(std::move(record)), entry(std::move(name)) {}

void MatchRecorder::startRound(std::int32_t dealer, std::vector<std::string> player1Stack,
                               std::vector<std::string> player2Stack, std::string starter) {
    if (finished() || kept.rounds.size() >= maxRoundsOfARecord) return;
    // A round dealt again before the last one completed (a restart's leftovers) replaces it.
    if (!kept.rounds.empty() && !kept.rounds.back().complete) kept.rounds.pop_back();
    RoundRecord round;
    round.dealer = dealer;
    round.player1Stack = std::move(player1Stack);
    round.player2Stack = std::move(player2Stack);
    round.starter = std::move(starter);
    kept.rounds.push_back(std::move(round));
}

// A player who left may have left its last placements in flight: they still arrive and end the round, and
// a round that ends the match says more than the leaving did.
bool MatchRecorder::stillPlayed() const { return !finished() || kept.end == MatchEnd::left; }

void MatchRecorder::place(std::int32_t player, std::string card, std::int32_t cell) {
    if (!stillPlayed() || kept.rounds.empty() || kept.rounds.back().complete) return;
    kept.rounds.back().placements.push_back({player, std::move(card), cell, std::nullopt});
}

void MatchRecorder::completeRound(std::int32_t player1Score, std::int32_t player2Score, std::int32_t player1Total,
                                  std::int32_t player2Total) {
    if (!stillPlayed() || kept.rounds.empty() || kept.rounds.back().complete) return;
    RoundRecord& round = kept.rounds.back();
    round.complete = true;
    round.player1Score = player1Score;
    round.player2Score = player2Score;
    round.player1Total = player1Total;
    round.player2Total = player2Total;
    save();
}

void MatchRecorder::finish(MatchEnd end, std::int32_t winner, std::int32_t leftBy) {
    const bool saysMoreThanLeaving = kept.end == MatchEnd::left && end != MatchEnd::left;
    if (end == MatchEnd::playing || (finished() && !saysMoreThanLeaving)) return;
    // The round in play when the match ended is no round of it: its deal stays, its scores never came.
    kept.end = end;
    kept.winner = winner;
    kept.leftBy = end == MatchEnd::left ? leftBy : 0;
    if (anythingPlayed()) save();
}

bool MatchRecorder::anythingPlayed() const {
    for (const RoundRecord& round : kept.rounds)
        if (!round.placements.empty()) return true;
    return false;
}

void MatchRecorder::save() {
    // A round cut off by the match's end is kept as it stood; what a reader checks is that no complete
    // round follows it, which the recorder never makes.
    const std::string problem = shelf.write(entry, encodeMatchRecord(kept));
    if (!problem.empty()) {
        log.warning("The match record " + shelf.describe(entry) + " was not written: " + problem);
        return;
    }
    if (pruned) return;
    pruned = true;
    for (const std::string& removed : pruneShelf(shelf)) log.line("Removed the oldest match record " + removed);
}

}  // namespace records
