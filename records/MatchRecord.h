#pragma once
// MatchRecord: one match as this device saw it, kept so that a player can go over it afterwards: who
// played at which level, and for each round the dealer, the deal, every placement in order and the scores.
// Written whole at the end of every round (MatchShelf.h), so a crash loses at most the round in play.
// The expert's verdicts on the placements are added once a review has been made (review/MatchReview.h).
// docs/match-record.md is the format as a file holds it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace records {

inline constexpr std::int32_t matchRecordVersion = 1;

enum class MatchMode { computer, twoPlayers, online, simulation };
// How the match ended: not yet (the record of a round's end, or a device that stopped mid-match), a total
// past 121, a win claimed over an opponent gone, or a player who left.
enum class MatchEnd { playing, scored, claimed, left };
enum class Mark { good, inaccuracy, mistake, blunder };

struct PlayerRecord {
    std::string name;
    std::int32_t difficulty = -1;  // -1 a person; 0 easy, 1 normal, 2 hard, 3 expert
    std::int32_t strength = 0;     // the expert's, 1..5; 0 at the other levels
};

// What the expert made of one placement, with only what the player could know.
struct Verdict {
    double cost = 0;          // the points it expects the chosen cell to give away against its best cell
    std::int32_t bestCell = -1;
    Mark mark = Mark::good;
};

struct PlacementRecord {
    std::int32_t player = 1;
    std::string card;
    std::int32_t cell = 0;
    std::optional<Verdict> verdict;
};

struct RoundRecord {
    std::int32_t dealer = 1;
    // The stacks as dealt, the first card dealt first: the last one is played first.
    std::vector<std::string> player1Stack;
    std::vector<std::string> player2Stack;
    std::string starter;
    std::vector<PlacementRecord> placements;  // in the order played
    bool complete = false;                    // the board was filled and scored
    std::int32_t player1Score = 0;            // of this round, once complete
    std::int32_t player2Score = 0;
    std::int32_t player1Total = 0;  // after this round
    std::int32_t player2Total = 0;
};

struct MatchRecord {
    std::int32_t version = matchRecordVersion;
    std::string started;  // UTC, "2027-01-04T20:56:22Z"
    MatchMode mode = MatchMode::computer;
    // The player this device plays, 1 or 2; 0 when it plays both or neither (two at one device, a simulation).
    std::int32_t you = 1;
    PlayerRecord player1;
    PlayerRecord player2;
    std::vector<RoundRecord> rounds;
    MatchEnd end = MatchEnd::playing;
    std::int32_t winner = 0;  // 1 or 2; 0 for none yet, a tie, or a match left
    std::int32_t leftBy = 0;  // who left, when end is left (0: not known)
    bool reviewed = false;    // every placement of every complete round has its verdict

    const PlayerRecord& playerRecord(std::int32_t player) const { return player == 1 ? player1 : player2; }
    // The totals after the last complete round.
    std::int32_t totalOf(std::int32_t player) const;
};

const char* modeName(MatchMode mode);
const char* endName(MatchEnd end);
const char* markName(Mark mark);

// What the match came to, from this device's player's side where it has one: "Won", "Lost", "Tied",
// "Won (claimed)", "Left", "Unfinished"; for a match of two people at one device, "Player 1 won"...
std::string resultText(const MatchRecord& record);

}  // namespace records
