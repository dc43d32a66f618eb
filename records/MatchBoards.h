#pragma once
// The board of a recorded round as it stood before or after any of its placements, and the text of a
// board for the command line.

#include <array>
#include <cstddef>
#include <string>

#include "records/MatchRecord.h"

namespace records {

using BoardCodes = std::array<std::string, 25>;  // "" for an empty cell

// The board after the first `placed` placements of the round (0: the starter alone).
BoardCodes boardAfter(const RoundRecord& round, std::size_t placed);

// Five lines of five cells, each code right-aligned in three places, "." for an empty cell; `marked` (a
// cell, or -1) is shown between brackets.
std::string boardText(const BoardCodes& board, std::int32_t marked = -1);

}  // namespace records
