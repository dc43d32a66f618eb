#pragma once
// TextCache: rendered lines of text as textures, kept while they are drawn.
//
// Text is rendered white and coloured by the texture's colour modulation, so one texture serves every
// colour of the same text. An entry that no frame has drawn for a few seconds is freed, so labels whose
// text keeps changing (scores) do not pile up.

#include <cstdint>
#include <string>
#include <unordered_map>

#include <SDL.h>

#include "engine/TextLabel.h"
#include "engine/sdl/Fonts.h"

namespace engine::sdl {

class TextCache {
public:
    struct Rendered {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
    };

    TextCache(SDL_Renderer& renderer, Fonts& fonts) : renderer(&renderer), fonts(&fonts) {}
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // The text at this pixel size; lines longer than `wrapWidth` pixels (0: no limit) are wrapped at
    // spaces and aligned within the block as `align` says. Null for empty text or a failed render.
    const Rendered* render(const std::string& text, int pixelSize, bool bold, int wrapWidth, TextAlign align);
    // Width in pixels of the text on one line.
    int measure(const std::string& text, int pixelSize, bool bold);
    // Called once per frame: frees what has not been drawn lately.
    void endFrame();
    void clear();

private:
    struct Entry {
        Rendered rendered;
        std::uint64_t lastUsed = 0;
    };

    SDL_Renderer* renderer;
    Fonts* fonts;
    std::unordered_map<std::string, Entry> entries;
    std::uint64_t frame = 0;
};

}  // namespace engine::sdl
