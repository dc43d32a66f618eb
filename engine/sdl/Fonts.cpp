/*
 * Finds the two DejaVu font files on disk and opens them through SDL_ttf on demand, with one
 * handle for a weight and pixel size. The search tries fixed folders before it starts an fc-match
 * process. The handles stay in a map until the Fonts object is destroyed, so callers borrow them
 * and must not close them.
 */
#include "engine/sdl/Fonts.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace engine::sdl {
namespace {

// The file fontconfig picks for a pattern, kept only when it really is the DejaVu face we asked for:
// fc-match answers with some other font rather than nothing.
std::string fcMatch(const char* pattern, const char* expectedFileName) {
    const std::string command = std::string("fc-match -f '%{file}' '") + pattern + "' 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    std::string path;
    std::array<char, 512> chunk{};
    while (const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), pipe)) path.append(chunk.data(), got);
    pclose(pipe);
    // Comparing the bare file name turns both a substitute font and an empty answer into an empty
    // string, which findDejaVuFonts() takes as not found.
    if (std::filesystem::path(path).filename() != expectedFileName) return {};
    return std::filesystem::exists(path) ? path : std::string{};
}

std::string findFace(const char* fileName, const char* pattern) {
    for (const char* folder : {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/TTF/", "/usr/share/fonts/dejavu/",
                               "/usr/local/share/fonts/"}) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / fileName;
        if (std::filesystem::exists(candidate)) return candidate.string();
    }
    return fcMatch(pattern, fileName);
}

}  // namespace

FontFiles findDejaVuFonts() {
    FontFiles files{findFace("DejaVuSans.ttf", "DejaVu Sans:style=Book"),
                    findFace("DejaVuSans-Bold.ttf", "DejaVu Sans:style=Bold")};
    if (files.regular.empty() || files.bold.empty())
        throw std::runtime_error("the DejaVu Sans fonts are not installed (Debian package fonts-dejavu-core)");
    return files;
}

Fonts::Fonts(FontFiles fontFiles) : files(std::move(fontFiles)) {}

Fonts::~Fonts() {
    // SDL_ttf must still be running here, so a Fonts object has to be destroyed before TTF_Quit.
    for (auto& [key, font] : opened) TTF_CloseFont(font);
}

TTF_Font* Fonts::font(int pixelSize, bool bold) {
    // Clamped before the key is built, so sizes 1 and 4 share one open font.
    const int size = std::clamp(pixelSize, 4, 512);
    const auto key = std::make_pair(bold, size);
    if (const auto found = opened.find(key); found != opened.end()) return found->second;
    TTF_Font* font = TTF_OpenFont((bold ? files.bold : files.regular).c_str(), size);
    if (font == nullptr) throw std::runtime_error(std::string("cannot open the DejaVu font: ") + TTF_GetError());
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    opened.emplace(key, font);
    return font;
}

}  // namespace engine::sdl
