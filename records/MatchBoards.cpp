/*
 * Rebuilds a board by laying a round's first placements over its starter, and prints a board as
 * rows of text.
 */
#include "records/MatchBoards.h"

#include <algorithm>

namespace records {

BoardCodes boardAfter(const RoundRecord& round, std::size_t placed) {
    BoardCodes board;
    board[12] = round.starter;
    // A number past the round's end gives the board after its last placement.
    const std::size_t count = std::min(placed, round.placements.size());
    for (std::size_t i = 0; i < count; ++i) {
        const PlacementRecord& placement = round.placements[i];
        board[static_cast<std::size_t>(placement.cell)] = placement.card;
    }
    return board;
}

std::string boardText(const BoardCodes& board, std::int32_t marked) {
    std::string text;
    for (std::size_t row = 0; row < 5; ++row) {
        for (std::size_t column = 0; column < 5; ++column) {
            const std::size_t cell = row * 5 + column;
            std::string code = board[cell].empty() ? "." : board[cell];
            const bool mark = static_cast<std::int32_t>(cell) == marked;
            std::string shown = mark ? "[" + code + "]" : " " + code + " ";
            // Marked or not, a code grows by two characters, so columns stay aligned. The cap at 6
            // keeps the unsigned subtraction from wrapping on longer codes.
            text += std::string(6 - std::min<std::size_t>(6, shown.size()), ' ') + shown;
        }
        text += "\n";
    }
    return text;
}

}  // namespace records
