#pragma once
// MatchRecorder: keeps the record of the match being played on a shelf. The match controller tells it
// each round's deal, each placement and each round's end; the record is put on the shelf whole at every
// round's end and at the match's end, so a device that stops loses at most the round in play. The first
// write of a match also removes the oldest records past the shelf's bound.

#include <cstdint>
#include <string>
#include <vector>

#include "records/MatchRecord.h"

namespace engine {
class Log;
}  // namespace engine

namespace records {

class MatchShelf;

class MatchRecorder {
public:
    // `record` holds the mode, the players and the start; `name` is its entry on the shelf.
    MatchRecorder(MatchShelf& shelf, engine::Log& log, MatchRecord record, std::string name);

    void startRound(std::int32_t dealer, std::vector<std::string> player1Stack, std::vector<std::string> player2Stack,
                    std::string starter);
    void place(std::int32_t player, std::string card, std::int32_t cell);
    void completeRound(std::int32_t player1Score, std::int32_t player2Score, std::int32_t player1Total,
                       std::int32_t player2Total);
    // The match is over (MatchEnd other than playing). Only the first end counts, but a claim or a last
    // round that follows an opponent's leaving says more and takes its place (its placements in flight
    // are still recorded).
    void finish(MatchEnd end, std::int32_t winner, std::int32_t leftBy = 0);

    const MatchRecord& record() const { return kept; }
    const std::string& name() const { return entry; }
    bool finished() const { return kept.end != MatchEnd::playing; }
    // Anything played yet: a match left before its first placement is not worth keeping.
    bool anythingPlayed() const;

private:
    void save();
    bool stillPlayed() const;

    MatchShelf& shelf;
    engine::Log& log;
    MatchRecord kept;
    std::string entry;
    bool pruned = false;
};

}  // namespace records
