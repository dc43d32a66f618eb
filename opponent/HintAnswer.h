#pragma once
// What the table asks of the computer opponent's expert for a hint, and what it gets back. It is its own
// header, free of the expert and of the table, so that the table can ask without the opponent ever seeing
// the table.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace opponent {

struct HintAnswer {
    std::int32_t cell = -1;  // -1: no hint
    std::string text;
};

// Where hints come from (the computer opponent's expert): the board as the codes on its 25 cells (null
// for an empty cell), the card to place, the codes not yet seen (in any order), the player to move and
// the dealer. The hint is thought over frames: beginHint starts it, and thinkOn, once a frame, carries it
// on and gives the answer once it is made.
class HintSource {
public:
    virtual ~HintSource() = default;
    virtual void beginHint(const std::array<const std::string*, 25>& cells, const std::string& card,
                           const std::vector<std::string>& notYetSeen, std::int32_t playerNum, std::int32_t dealer) = 0;
    virtual std::optional<HintAnswer> thinkOn() = 0;
};

}  // namespace opponent
