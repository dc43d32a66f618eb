/*
 * Maps a cell and a player to a row or column, as an index, a cache key or a list of cells. The
 * key and the row's cells are both built on lineIndexOf, so a change to its rule moves them
 * together.
 */
#include "opponent/Lines.h"

namespace opponent {

std::int32_t lineIndexOf(std::int32_t spaceNumber, std::int32_t playerNumber) {
    if (playerNumber == 1) {
        if (spaceNumber >= 0 && spaceNumber <= 4) return 0;
        if (spaceNumber >= 5 && spaceNumber <= 9) return 1;
        if (spaceNumber >= 10 && spaceNumber <= 14) return 2;
        if (spaceNumber >= 15 && spaceNumber <= 19) return 3;
        return 4;
    }
    return spaceNumber % 5;  // keeps the sign of a negative number, as the crib's key needs
}

std::string lineKeyOf(std::int32_t spaceNumber, std::int32_t playerNumber) {
    return std::to_string(playerNumber) + std::to_string(lineIndexOf(spaceNumber, playerNumber));
}

LineCells lineCellsOf(std::int32_t spaceNumber, std::int32_t playerNumber) {
    LineCells line;
    if (playerNumber == 1) {
        // Cell 13 has row index 2, so its row starts at 10 and holds 10 to 14.
        const std::int32_t first = 5 * lineIndexOf(spaceNumber, 1);
        for (std::int32_t i = 0; i < 5; ++i) line.cells[line.count++] = first + i;
        return line;
    }
    for (std::int32_t cell = 0; cell < 25; ++cell)
        if (cell % 5 == spaceNumber % 5) line.cells[line.count++] = cell;
    return line;
}

}  // namespace opponent
