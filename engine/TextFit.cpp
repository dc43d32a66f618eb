/*
 * Fits a line into a width by stepping its size down and, if the smallest size is still too wide,
 * by searching for the longest beginning that fits with an ellipsis and the spared end. The label
 * functions and the cached FittedLines::fit all lead to fitLine and differ in the measuring
 * function they pass, so the same steps serve real fonts and the estimated widths.
 */
#include "engine/TextFit.h"

#include <algorithm>
#include <cmath>

#include "engine/App.h"
#include "engine/Node.h"
#include "engine/TextInput.h"
#include "engine/TextLabel.h"

namespace engine {
namespace {

constexpr char ellipsis[] = "\xE2\x80\xA6";  // U+2026

// `head` cut to its first `count` characters, without the spaces that would stand before the ellipsis.
std::string shortened(const std::u32string& head, std::size_t count) {
    std::u32string kept = head.substr(0, count);
    while (!kept.empty() && kept.back() == U' ') kept.pop_back();
    return encodeUtf8(kept) + ellipsis;
}

// In em: the advance of one character of DejaVu Sans, rounded to a few classes.
float advanceOf(char32_t c) {
    if (c == U' ') return 0.32f;
    if (c == U'W' || c == U'm') return 0.99f;
    if (c == U'M' || c == U'w') return 0.86f;
    if (std::u32string_view(U"iIljft.,:;'!|()[]").find(c) != std::u32string_view::npos) return 0.34f;
    if (c >= U'A' && c <= U'Z') return 0.72f;
    if (c >= U'a' && c <= U'z') return 0.61f;
    if (c >= U'0' && c <= U'9') return 0.64f;
    if (c == 0x2026) return 1.0f;
    return c < 0x80 ? 0.6f : 0.8f;
}

}  // namespace

FittedLine fitLine(const std::string& text, float size, float smallest, std::size_t keptEnd, float width,
                   const TextMeasure& measure, float step) {
    if (smallest <= 0 || width <= 0 || text.empty()) return {text, size};
    const float natural = measure(text, size);
    if (natural <= width) return {text, size};
    // A line already below the smallest size is not enlarged. The first try is the proportional
    // size: 48 with a natural width of 600 in a width of 450 starts at 36.
    smallest = std::min(smallest, size);
    step = std::max(step, 1e-3f);
    // Widths grow about as the size does: start from the size that would just fit, then step down.
    float tried = std::max(smallest, std::floor(size * width / natural / step) * step);
    while (tried > smallest && measure(text, tried) > width) tried = std::max(smallest, tried - step);
    if (measure(text, tried) <= width) return {text, tried};

    // keptEnd counts bytes while the head is cut by characters, so it has to fall on a character
    // boundary for the two parts to decode properly.
    keptEnd = std::min(keptEnd, text.size());
    const std::u32string head = decodeUtf8(text.substr(0, text.size() - keptEnd));
    const std::string tail = text.substr(text.size() - keptEnd);
    if (head.empty()) return {text, smallest};
    // The most characters of the head that fit with the ellipsis; none at worst.
    std::size_t fits = 0;
    // The whole head is known to be too wide, and zero is accepted without measuring. With 10
    // characters of which 6 fit, the search tries 5, 7 and 6, then stops.
    std::size_t tooMany = head.size();
    while (tooMany - fits > 1) {
        const std::size_t middle = (fits + tooMany) / 2;
        if (measure(shortened(head, middle) + tail, smallest) <= width) fits = middle;
        else tooMany = middle;
    }
    return {shortened(head, fits) + tail, smallest};
}

FittedLine fitLabel(const TextLabel& label, float width, const TextMeasure& measure) {
    return fitLine(label.text, label.fontSize, label.fitSmallest, label.fitKeptEnd, width, measure);
}

FittedLine shownLine(App& app, const TextLabel& label) {
    Backend& backend = app.backend();
    return fitLabel(label, label.node().size().x,
                    [&](const std::string& text, float size) { return backend.textWidth(text, size, label.bold); });
}

float approximateTextWidth(std::string_view text, float size, bool bold) {
    float em = 0;
    for (const char32_t c : decodeUtf8(std::string(text))) em += advanceOf(c);
    return em * size * (bold ? 1.1f : 1.0f);
}

FittedLine FittedLines::fit(const std::string& line, int pixels, int smallest, std::size_t keptEnd, bool bold, int width) {
    std::string key = line;
    // The separator keeps digits at the end of the line from running into the pixel size.
    key += '\x1f';
    key += std::to_string(pixels) + "/" + std::to_string(smallest) + "/" + std::to_string(width) + "/" +
           std::to_string(keptEnd) + (bold ? "b" : "r");
    if (const auto found = kept.find(key); found != kept.end()) return found->second;
    // Emptying the whole cache bounds its memory; lines still in use are simply fitted again.
    if (kept.size() >= 256) kept.clear();
    FittedLine fitted = fitLine(line, static_cast<float>(pixels), static_cast<float>(smallest), keptEnd, static_cast<float>(width),
                                [&](const std::string& candidate, float size) {
                                    // The cast loses nothing: whole sizes and the default step of
                                    // 1 make each tried size whole.
                                    return measure(candidate, static_cast<int>(size), bold);
                                });
    kept.emplace(std::move(key), fitted);
    return fitted;
}

}  // namespace engine
