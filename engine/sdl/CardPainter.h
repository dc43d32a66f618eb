#pragma once
// CardPainter: the game's named pictures painted from code, so the window needs no image files.
//
//   "card:<code>"      the 52 faces, codes in generated-deck order (suits S, C, D, H; values A, 2..10, J,
//                      Q, K): white card with a rounded border, rank and suit in the top-left corner and,
//                      turned over, in the bottom-right one, a large suit in the centre (a framed letter
//                      for the court cards), inked in the colours of their suit: hearts and diamonds
//                      red and spades and clubs black, unless told otherwise (a four-colour deck).
//   "card:back"        a blue lattice inside a white border.
//   "highlight:row"    translucent green bars that mark the lines of the player to move,
//   "highlight:column" upright and lying.
//
// Cards are painted at the pixel size they will be drawn at (a card's design is 156 x 212, the size of a
// board cell), so that the window copies them one texel to a pixel: sharp, and several times faster in
// the software renderer than a scaled copy.

#include <string>
#include <vector>

#include <SDL.h>

#include "engine/SuitColours.h"
#include "engine/sdl/Fonts.h"

namespace engine::sdl {

struct PaintedPicture {
    std::string name;
    SDL_Surface* surface = nullptr;  // owned by the caller: SDL_FreeSurface
};

inline constexpr float cardDesignWidth = 156;
inline constexpr float cardDesignHeight = 212;

// Every picture above, the cards `cardWidth` x `cardHeight` pixels.
std::vector<PaintedPicture> paintGamePictures(Fonts& fonts, int cardWidth, int cardHeight,
                                              const SuitColours& colours = {});

// The marks the window draws on controls, white so that a colour modulation tints them:
// "mark:ring" and "mark:dot" (a toggle in a group), "mark:box" and "mark:tick" (a toggle on its own).
std::vector<PaintedPicture> paintControlMarks();

}  // namespace engine::sdl
