#pragma once
// drawTurned: a picture turned about a point, sampled straight into the pixels of a surface.
//
// The software renderer turns a copy by scaling and turning the whole picture into surfaces of its own
// each time, which for the falling cards behind the menu costs most of a frame. On the window's own
// pixels a turned picture is sampled straight into the pixels it covers instead: each one takes the
// picture's four nearest texels, weighted by distance and by their alpha (the same filtering as the
// renderer's), tinted, and blended over what lies below.

#include <SDL.h>

namespace engine::sdl {

struct TurnedCopy {
    SDL_FRect rect{};                      // where the picture lies upright, in the target's pixels
    float angle = 0;                       // degrees clockwise on the screen
    SDL_FPoint pivot{};                    // what it turns about, from the corner of `rect`
    SDL_Color colour{255, 255, 255, 255};  // the tint, its alpha the copy's opacity
};

// Draws the copy of `source` (ARGB8888, straight alpha) into the pixels of `target` (ARGB8888 or RGB888,
// taken as opaque) that lie within `within`.
void drawTurned(SDL_Surface& target, const SDL_Surface& source, const TurnedCopy& copy, const SDL_Rect& within);

}  // namespace engine::sdl
