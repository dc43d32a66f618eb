#pragma once
// Fonts: DejaVu Sans and DejaVu Sans Bold, opened once per pixel size.

#include <map>
#include <string>
#include <utility>

#include <SDL_ttf.h>

namespace engine::sdl {

struct FontFiles {
    std::string regular;
    std::string bold;
};

// The usual Debian paths first (no process to start), then fontconfig's `fc-match`. Throws
// std::runtime_error naming the package to install when neither finds the fonts.
FontFiles findDejaVuFonts();

class Fonts {
public:
    explicit Fonts(FontFiles files);
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // The font at this size in pixels (clamped to a sane range); never null once the files opened.
    TTF_Font* font(int pixelSize, bool bold);

private:
    FontFiles files;
    std::map<std::pair<bool, int>, TTF_Font*> opened;
};

}  // namespace engine::sdl
