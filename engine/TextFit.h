#pragma once
// TextFit: a line of text made to fit a width, the way a label that holds a player's name is drawn. It
// keeps to one line (a name split in the middle reads as two words); when it is too wide it is drawn
// smaller, down to a smallest size still easy to read, and only then shortened with an ellipsis, which
// spares the words after the name (" wins!", "'s turn").
//
// The window measures with its real fonts, in pixels; a device without a window answers with
// approximateTextWidth, so that tests and tools see the same fitting, deterministically.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace engine {

class App;
class TextLabel;

struct FittedLine {
    std::string text;
    float size = 0;
};

// The width of `text` drawn at `size`, in the units of `size`.
using TextMeasure = std::function<float(const std::string& text, float size)>;

// `keptEnd` bytes at the end are never cut; `step` is how much smaller each try is drawn (1 pixel for the
// window). `smallest` 0, or no width, leaves the text as it is.
FittedLine fitLine(const std::string& text, float size, float smallest, std::size_t keptEnd, float width,
                   const TextMeasure& measure, float step = 1);

// A label as drawn within `width` (in the label's units), by its own fitting settings.
FittedLine fitLabel(const TextLabel& label, float width, const TextMeasure& measure);

// The label as this device shows it within its node's width, measured by the device's backend.
FittedLine shownLine(App& app, const TextLabel& label);

// Fitted lines kept for a backend that draws: a label keeps its text for many frames, and fitting measures
// the line several times, so each answer is kept (a few hundred at most) by text, sizes and width.
class FittedLines {
public:
    using Measure = std::function<float(const std::string& text, int pixels, bool bold)>;
    explicit FittedLines(Measure measureInPixels) : measure(std::move(measureInPixels)) {}

    FittedLine fit(const std::string& line, int pixels, int smallest, std::size_t keptEnd, bool bold, int width);

private:
    Measure measure;
    std::unordered_map<std::string, FittedLine> kept;
};

// The advance of DejaVu Sans (Bold) for common characters, rounded; a fair estimate for the rest.
float approximateTextWidth(std::string_view text, float size, bool bold);

}  // namespace engine
