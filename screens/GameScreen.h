#pragma once
// The game screen ("AdPermScene"): the table of one match. Laid out in UI units on the 1080 x 1920
// design area; the canvas scales UI units into world units (10 world units to the design height).
//
//   top:     menu button, player 2's name, total and dealer marker, player 2's stack at the right
//   middle:  the 5 x 5 board ("Space0" .. "Space24", row 0 at the top, column 0 at the left), the crib
//            diagonal marked, row highlights "H0".."H4" at the left, column highlights "V0".."V4" above,
//            and the hand labels (shown after a round) at the right and below; the board scales itself
//            to the screen, and the two stacks follow its scale so their cards look the same size
//   bottom:  player 1's stack at the left, name, total and dealer marker, the confirm and undo controls
//   panels:  round summary with the next-round and new-game controls, hand summary, in-game menu with
//            its dialogs, waiting and disconnection notices

namespace engine {
class App;
class Node;
}  // namespace engine

namespace screens {

void buildGameScreen(engine::App& app, engine::Node& root);

// Board geometry in UI units, shared with whatever draws or taps the board.
//
// The board element ("GameBoard") is the grid with margins: a thin one at the left and the top for the
// line highlights, wider ones at the right and the bottom for the hand labels of the rows, the columns
// and the crib. Its layout rectangle is that whole area, so the scaling fits labels and grid together.
namespace board {
inline constexpr float cellWidth = 170;
inline constexpr float cellHeight = 220;
inline constexpr float gap = 8;
inline constexpr float width = 5 * cellWidth + 4 * gap;   // of the grid
inline constexpr float height = 5 * cellHeight + 4 * gap;
inline constexpr float cardWidth = 156;
inline constexpr float cardHeight = 212;

inline constexpr float marginLeft = 16;
inline constexpr float marginTop = 16;
inline constexpr float marginRight = 112;
inline constexpr float marginBottom = 96;
inline constexpr float elementWidth = marginLeft + width + marginRight;
inline constexpr float elementHeight = marginTop + height + marginBottom;
// The grid's centre inside the element.
inline constexpr float gridX = (marginLeft - marginRight) / 2;
inline constexpr float gridY = (marginBottom - marginTop) / 2;
// The element's centre on the canvas.
inline constexpr float centreY = 20;
// The scale that the board scaling gives the element on the 1080 x 1920 design area: the width limits it,
// and the rest of the layout is placed around a board of that size.
inline constexpr float expectedScale = (1080 - 40) / elementWidth;
}  // namespace board

}  // namespace screens
