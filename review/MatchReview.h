#pragma once
// MatchReview: the expert's verdict on every placement of a recorded match. For each placement it looks
// at the board as it stood, with only what the player could know (the board, the card in hand, who deals;
// every other card unseen), and asks the expert at its full strength what each empty cell is worth. The
// verdict is what the expert expects the chosen cell to give away against its best cell, in points of the
// round (the player's points less the opponent's); past the thresholds a placement is an inaccuracy, a
// mistake or a blunder.
//
// Each placement's search draws from a generator seeded from the placement's place in the match alone, so
// the same record always gets the same verdicts, however the work is sliced. The work is the expert's own
// step count (ExpertSearch), so a screen spreads it over frames as the computer's thinking is.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/Random.h"
#include "records/MatchRecord.h"

namespace opponent {
class ExpertSearch;
}

namespace review {

// In points given away, as the expert expects them over the rest of the round.
struct Thresholds {
    double inaccuracy = 1.5;
    double mistake = 3.5;
    double blunder = 7;
};
inline constexpr Thresholds thresholds{};

records::Mark markFor(double cost);

// The placements of one player over a round or a match.
struct PlayerSummary {
    double givenAway = 0;
    std::int32_t placements = 0;
    std::int32_t inaccuracies = 0;
    std::int32_t mistakes = 0;
    std::int32_t blunders = 0;
};

struct Summary {
    PlayerSummary player1;
    PlayerSummary player2;
    const PlayerSummary& of(std::int32_t player) const { return player == 1 ? player1 : player2; }
};

// Over the placements that have their verdicts.
Summary summaryOf(const records::RoundRecord& round);
Summary summaryOf(const records::MatchRecord& record);

class MatchReview {
public:
    explicit MatchReview(records::MatchRecord record);
    ~MatchReview();
    MatchReview(const MatchReview&) = delete;
    MatchReview& operator=(const MatchReview&) = delete;

    // Carries the review on by about `steps` of the expert's simulated steps (at least one deal of one
    // search); true once every placement has its verdict, and the record says it is reviewed.
    bool step(std::int64_t steps);
    bool done() const { return next >= pending.size(); }
    // The share done, 0 to 1.
    double progress() const;
    const records::MatchRecord& record() const { return reviewed; }

private:
    struct Place {
        std::size_t round;
        std::size_t placement;
    };
    void beginSearch();
    void takeVerdict();

    records::MatchRecord reviewed;
    std::vector<Place> pending;  // the placements without a verdict, in the order played
    std::size_t next = 0;
    std::optional<engine::Random> random;
    std::unique_ptr<opponent::ExpertSearch> search;
};

// The whole review at once (the command line).
records::MatchRecord reviewMatch(records::MatchRecord record);

}  // namespace review
