#pragma once
// BoardSpace: one cell of the 5 x 5 board. Its node is named "Space" and its cell number, which is also
// its position in Game::boardSpaces: row = number / 5, column = number % 5.

#include <cstdint>

#include "engine/Component.h"

namespace engine {
class Node;
}

namespace match {

class BoardSpace final : public engine::Behaviour<BoardSpace> {
public:
    engine::Node* card = nullptr;  // the card lying on the cell, confirmed or not
    std::int32_t spaceNumber = 0;  // set with the layout; the list position is what counts
};

inline constexpr const char* spaceNamePrefix = "Space";
inline constexpr int boardSize = 25;
inline constexpr int centreCell = 12;
// Depth between two cards of a stack; each later card lies this much nearer the viewer.
inline constexpr float stackDepthStep = 0.03f;

// Cells on the diagonal row + column = 4, in board order: the crib.
inline constexpr int cribCells[5] = {4, 8, 12, 16, 20};
inline constexpr bool isCribCell(int cell) { return cell % 4 == 0 && cell >= 1 && cell <= 23; }

}  // namespace match
