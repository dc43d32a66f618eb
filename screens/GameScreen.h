#pragma once
// The game screen ("AdPermScene"): the table of one match. Laid out in UI units on the 1080 x 1920
// design area; the canvas scales UI units into world units (10 world units to the design height).
//
//   banner:  the band from y 810 to the top edge (x -480..480) is kept for the banner ad: nothing of the
//            table lies in it, only full-screen panels and backdrops reach under it
//   top:     the menu button at the left; player 2's confirm and undo controls (while player 2 is to
//            move), name, total, dealer marker and turn cue; player 2's stack at the right
//   middle:  the 5 x 5 board ("Space0" .. "Space24", row 0 at the top, column 0 at the left), centred
//            across the screen, the crib diagonal marked, row highlights "H0".."H4" at the left, column
//            highlights "V0".."V4" above, the hand labels (shown after a round) at the right and below,
//            the ring of the last card placed and the keyboard's cursor; the board scales itself to the
//            screen, and the two stacks follow its scale so their cards look the same size
//   bottom:  player 1's stack at the left, name, total, dealer marker and turn cue, and player 1's
//            confirm and undo controls at the right (while player 1 is to move)
//   panels:  round summary (its scores over player 2's band, its result and controls over player 1's,
//            the whole board in sight between them), hand summary (opaque), in-game menu with its
//            dialogs, waiting and disconnection notices, and the keyboard's focus ring in front of them all
//
// The confirm and undo controls move to the band of the player who is to move (table::TurnCue). A hint
// control fits their column in either band: it is wanted before a card is dropped, they only after.
//
// This is the upright layout, the one the screen is built with; a wide window has its own (WideTable.h).

namespace engine {
class App;
class Node;
}  // namespace engine

namespace screens {

void buildGameScreen(engine::App& app, engine::Node& root);

// Board geometry in UI units, shared with whatever draws or taps the board.
//
// The board element ("GameBoard") is the grid with margins: equal ones at the left and the right (the
// row highlights at the left, the row labels at the right), a thin one at the top for the column
// highlights and a wider one at the bottom for the column labels and the crib's. The equal side margins
// put the grid in the middle of the screen; the layout rectangle is that whole area, so the scaling fits
// labels and grid together.
namespace board {
inline constexpr float cellWidth = 170;
inline constexpr float cellHeight = 220;
inline constexpr float gap = 8;
inline constexpr float width = 5 * cellWidth + 4 * gap;   // of the grid
inline constexpr float height = 5 * cellHeight + 4 * gap;
inline constexpr float cardWidth = 156;
inline constexpr float cardHeight = 212;

inline constexpr float marginLeft = 76;
inline constexpr float marginTop = 16;
inline constexpr float marginRight = 76;
inline constexpr float marginBottom = 96;
inline constexpr float elementWidth = marginLeft + width + marginRight;
inline constexpr float elementHeight = marginTop + height + marginBottom;
// The grid's centre inside the element.
inline constexpr float gridX = (marginLeft - marginRight) / 2;
inline constexpr float gridY = (marginBottom - marginTop) / 2;
// The scale that the board scaling gives the element on the 1080 x 1920 design area: the width limits it,
// and the rest of the layout is placed around a board of that size.
inline constexpr float expectedScale = (1080 - 40) / elementWidth;

// The banner's band at the top of the screen, kept clear of the table.
inline constexpr float bannerBottom = 810;
inline constexpr float bannerHalfWidth = 480;
// The band between the banner and the board, for player 2's side of the table.
inline constexpr float topBandHeight = 250;
inline constexpr float top = bannerBottom - topBandHeight;  // of the scaled element
// The element's centre on the canvas.
inline constexpr float centreY = top - elementHeight * expectedScale / 2;
inline constexpr float bottom = centreY - elementHeight * expectedScale / 2;
// The grid's centre on the canvas.
inline constexpr float gridCentreY = centreY + gridY * expectedScale;
}  // namespace board

}  // namespace screens
