#pragma once
// CardPainter: the game's named pictures painted from code, so the window needs no image files.
//
//   "card:<code>"      the 52 faces, codes in generated-deck order (suits S, C, D, H; values A, 2..10, J,
//                      Q, K): white card with a rounded border, rank and suit in the top-left corner and,
//                      turned over, in the bottom-right one, a large suit in the centre (a framed letter
//                      for the court cards); hearts and diamonds red, spades and clubs black.
//   "card:back"        a blue lattice inside a white border.
//   "highlight:row"    translucent green bars that mark the lines of the player to move,
//   "highlight:column" upright and lying.
//
// `scale` is the window's pixels per design pixel: a card is painted 156 x 212 design pixels at that
// scale, the size of a board cell, so it is drawn close to one texel per pixel and stays sharp.

#include <string>
#include <vector>

#include <SDL.h>

#include "engine/sdl/Fonts.h"

namespace engine::sdl {

struct PaintedPicture {
    std::string name;
    SDL_Surface* surface = nullptr;  // owned by the caller: SDL_FreeSurface
};

// Every picture above, painted at `scale`.
std::vector<PaintedPicture> paintGamePictures(Fonts& fonts, float scale);

// The marks the window draws on controls, white so that a colour modulation tints them:
// "mark:ring" and "mark:dot" (a toggle in a group), "mark:box" and "mark:tick" (a toggle on its own).
std::vector<PaintedPicture> paintControlMarks();

}  // namespace engine::sdl
