/*
 * Renders text on first request and serves the same texture again while frames keep asking for it.
 * A request becomes a string key; a hit stamps the entry with the current frame number, and a miss
 * renders through SDL2_ttf and stores the result, even a failed one. endFrame advances that number
 * and drops entries whose stamp is too old.
 */
#include "engine/sdl/TextCache.h"

#include <vector>

namespace engine::sdl {
namespace {

// An entry last drawn in frame 10 survives the sweep at 240 (age 230) and goes at 300 (age 290).
constexpr std::uint64_t keepFrames = 240;  // = 4 s at 60 frames a second
constexpr std::uint64_t sweepEvery = 60;

int wrappedAlign(TextAlign align) {
    switch (align) {
        case TextAlign::left: return TTF_WRAPPED_ALIGN_LEFT;
        case TextAlign::right: return TTF_WRAPPED_ALIGN_RIGHT;
        case TextAlign::centre: break;
    }
    return TTF_WRAPPED_ALIGN_CENTER;
}

}  // namespace

TextCache::~TextCache() { clear(); }

// Needs the renderer still alive, because destroying an SDL renderer frees its textures too.
void TextCache::clear() {
    for (auto& [key, entry] : entries) SDL_DestroyTexture(entry.rendered.texture);
    entries.clear();
}

// Gives 0 for a failed measurement as well, which render takes as fitting on one line.
int TextCache::measure(const std::string& text, int pixelSize, bool bold) {
    int width = 0;
    int height = 0;
    if (text.empty() || TTF_SizeUTF8(fonts->font(pixelSize, bold), text.c_str(), &width, &height) != 0) return 0;
    return width;
}

const TextCache::Rendered* TextCache::render(const std::string& text, int pixelSize, bool bold, int wrapWidth,
                                             TextAlign align) {
    if (text.empty()) return nullptr;
    std::string key = text;
    // The letters keep the numbers apart: size 1 with wrap 12 and size 11 with wrap 2 would
    // otherwise both read 112.
    key += '\x1f';
    key += std::to_string(pixelSize) + (bold ? "b" : "r") + std::to_string(wrapWidth) + "a" +
           std::to_string(static_cast<int>(align));
    if (const auto found = entries.find(key); found != entries.end()) {
        found->second.lastUsed = frame;
        return found->second.rendered.texture != nullptr ? &found->second.rendered : nullptr;
    }

    TTF_Font* font = fonts->font(pixelSize, bold);
    const SDL_Color white{255, 255, 255, 255};
    const bool multiline = text.find('\n') != std::string::npos;
    SDL_Surface* surface = nullptr;
    if (multiline || (wrapWidth > 0 && measure(text, pixelSize, bold) > wrapWidth)) {
        // The alignment is state of the font, which other labels may share, so it is set before
        // each wrapped render.
        TTF_SetFontWrappedAlign(font, wrappedAlign(align));
        surface = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), white,
                                                 static_cast<Uint32>(wrapWidth > 0 ? wrapWidth : 0));
    } else {
        surface = TTF_RenderUTF8_Blended(font, text.c_str(), white);
    }
    Entry entry;
    entry.lastUsed = frame;
    if (surface != nullptr) {
        entry.rendered.texture = SDL_CreateTextureFromSurface(renderer, surface);
        entry.rendered.width = surface->w;
        entry.rendered.height = surface->h;
        SDL_FreeSurface(surface);
        if (entry.rendered.texture != nullptr) SDL_SetTextureBlendMode(entry.rendered.texture, SDL_BLENDMODE_BLEND);
    }
    // A failed render is remembered too, so a broken text costs one attempt, not one a frame.
    const auto placed = entries.emplace(std::move(key), entry).first;
    // Map entries stay put when others are added, so the pointer holds until endFrame or clear
    // frees its entry.
    return placed->second.rendered.texture != nullptr ? &placed->second.rendered : nullptr;
}

void TextCache::endFrame() {
    ++frame;
    if (frame % sweepEvery != 0) return;
    // Keys are gathered first, since erasing inside the loop would invalidate its iterator.
    std::vector<std::string> stale;
    for (const auto& [key, entry] : entries)
        if (frame - entry.lastUsed > keepFrames) stale.push_back(key);
    for (const std::string& key : stale) {
        SDL_DestroyTexture(entries[key].rendered.texture);
        entries.erase(key);
    }
}

}  // namespace engine::sdl
