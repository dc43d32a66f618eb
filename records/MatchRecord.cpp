/*
 * Finds the standing of a match in its rounds and words its enums and its result. The enum names
 * are also what stored records are written and read with, so changing one makes existing records
 * unreadable.
 */
#include "records/MatchRecord.h"

namespace records {

std::int32_t MatchRecord::totalOf(std::int32_t player) const {
    // Searched from the back, since the last round may be unfinished and its totals still 0.
    for (auto round = rounds.rbegin(); round != rounds.rend(); ++round)
        if (round->complete) return player == 1 ? round->player1Total : round->player2Total;
    return 0;
}

const char* modeName(MatchMode mode) {
    switch (mode) {
        case MatchMode::computer: return "computer";
        case MatchMode::twoPlayers: return "two-players";
        case MatchMode::online: return "online";
        case MatchMode::simulation: return "simulation";
    }
    // Reached only by a value outside the enum.
    return "computer";
}

const char* endName(MatchEnd end) {
    switch (end) {
        case MatchEnd::playing: return "playing";
        case MatchEnd::scored: return "scored";
        case MatchEnd::claimed: return "claimed";
        case MatchEnd::left: return "left";
    }
    return "playing";
}

const char* markName(Mark mark) {
    switch (mark) {
        case Mark::good: return "good";
        case Mark::inaccuracy: return "inaccuracy";
        case Mark::mistake: return "mistake";
        case Mark::blunder: return "blunder";
    }
    return "good";
}

std::string resultText(const MatchRecord& record) {
    switch (record.end) {
        case MatchEnd::playing: return "Unfinished";
        case MatchEnd::left:
            if (record.you != 0 && record.leftBy == record.you) return "Left";
            return record.leftBy == 0 ? "Left" : "Opponent left";
        case MatchEnd::scored:
        case MatchEnd::claimed: break;
    }
    const std::string claimed = record.end == MatchEnd::claimed ? " (claimed)" : "";
    // Winner 0 is settled first; further down it would read as "Player 0 won" or "Lost". A tie
    // carries no "(claimed)".
    if (record.winner == 0) return "Tied";
    if (record.you == 0) return "Player " + std::to_string(record.winner) + " won" + claimed;
    return (record.winner == record.you ? "Won" : "Lost") + claimed;
}

}  // namespace records
