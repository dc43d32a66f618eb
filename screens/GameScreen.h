#pragma once
// The game screen ("AdPermScene"): the table of one match. Laid out in UI units on the 1080 x 1920
// design area; the canvas scales UI units into world units (10 world units to the design height).
//
//   top:     menu button, player 2's name, total and dealer marker, player 2's stack
//   middle:  the 5 x 5 board ("Space0" .. "Space24", row 0 at the top, column 0 at the left), the crib
//            diagonal marked, row highlights "H0".."H4" at the left, column highlights "V0".."V4" above
//   bottom:  player 1's stack, name, total and dealer marker, the confirm and undo controls
//   panels:  round summary with the next-round and new-game controls, hand labels around the board,
//            hand summary, in-game menu with its dialogs, waiting and disconnection notices

namespace engine {
class App;
class Node;
}  // namespace engine

namespace screens {

void buildGameScreen(engine::App& app, engine::Node& root);

// Board geometry in UI units, shared with whatever draws or taps the board.
namespace board {
inline constexpr float cellWidth = 170;
inline constexpr float cellHeight = 220;
inline constexpr float gap = 8;
inline constexpr float width = 5 * cellWidth + 4 * gap;
inline constexpr float height = 5 * cellHeight + 4 * gap;
inline constexpr float centreY = -20;
inline constexpr float cardWidth = 156;
inline constexpr float cardHeight = 212;
}  // namespace board

}  // namespace screens
