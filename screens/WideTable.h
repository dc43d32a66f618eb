#pragma once
// The game screen in a wide window, where the design area lies on its side (1920 x 1080 UI units, origin
// at its centre, y up):
//
//   banner:  the band from y 390 to the top edge (x -480..480) is kept for the banner ad, as upright
//   left:    the board, as tall as the room under the banner's band allows
//   right:   player 2's band at the top (stack at the right, name, total, dealer marker and turn cue,
//            and the turn controls while player 2 is to move), the hint's line in the middle, player 1's
//            band at the bottom, laid out alike; the menu button in the top right corner, beside the
//            banner's band
//   panels:  the round summary (over player 2's band) and the hand summary open over the right side, so
//            that the whole board stays in sight beside them; the in-game menu and the notices cover the
//            screen, as upright
//
// The upright layout is the one the screen is built with; a WideLayout moves the elements between the two.

namespace engine {
class Node;
}
namespace table {
class HintBtn;
class TurnCue;
}  // namespace table

namespace screens {

namespace wide {
inline constexpr float width = 1920;
inline constexpr float height = 1080;
inline constexpr float bannerBottom = 390;  // 50 density-independent units of banner under the top edge
inline constexpr float bannerHalfWidth = 480;
inline constexpr float edge = 20;           // kept clear at the screen's edges
// The board's room: from the left edge to the right side, under the banner's band.
inline constexpr float boardLeft = -width / 2 + edge;
inline constexpr float boardRight = -180;
inline constexpr float boardTop = bannerBottom - 10;
inline constexpr float boardBottom = -height / 2 + 10;
// The right side, and the three places on it.
inline constexpr float sideX = 393;
inline constexpr float player2Middle = 220;
inline constexpr float player1Middle = -370;
inline constexpr float hintY = -75;
}  // namespace wide

// Puts the wide layout of the game screen beside the upright one that `canvas` holds.
void addWideLayout(engine::Node& root, engine::Node& canvas, table::TurnCue& cue, table::HintBtn& hint);

}  // namespace screens
