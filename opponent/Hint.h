#pragma once
// Hint: the cell the expert would play for the player to move, and one line on why, in the words of the
// round summaries: what the card adds to the player's own line (each combination it makes, with its
// points), to the crib on a crib cell, and what it gives the opponent's line through the same cell.
//
//   "Row 3 +6: fifteen 2, pair 2, run of three 3 less ...; column 2 gives the opponent +2"
//
// The cell comes from the expert at full strength, so the hint plans with the unseen cards like the
// expert does and never with their hidden order. It places nothing.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Random.h"
#include "opponent/Expert.h"
#include "opponent/HintAnswer.h"

namespace engine {
class Random;
}

namespace opponent {

struct Hint {
    std::int32_t cell = -1;
    std::string text;
};

// The hint for the view's player; the view must have an empty cell.
Hint hintFor(const ExpertView& view, engine::Random& random);

// The line of the hint for the view's card on an empty cell.
std::string explainPlacement(const ExpertView& view, std::int32_t cell);

// The game screen's source of hints, beside the match controller; its generator comes from the device.
// A hint is thought a slice of expertStepsPerFrame steps a frame (ExpertSearch).
class HintAdvisor final : public engine::Behaviour<HintAdvisor>, public HintSource {
public:
    void beginHint(const std::array<const std::string*, 25>& cells, const std::string& card,
                   const std::vector<std::string>& notYetSeen, std::int32_t playerNum, std::int32_t dealer) override;
    std::optional<HintAnswer> thinkOn() override;

protected:
    void onStart() override;

private:
    std::optional<engine::Random> random;
    HeldSearch thought;
    bool noHint = false;  // the last hint asked has no answer (no card code, or a full board)
};

}  // namespace opponent
