#pragma once
// TextLabel: a line (or lines) of text over its node's layout rectangle.

#include <cstddef>
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

enum class TextAlign { left, centre, right };

class TextLabel : public Behaviour<TextLabel> {
public:
    TextLabel() = default;
    explicit TextLabel(std::string initial, float size = 48) : text(std::move(initial)), fontSize(size) {}

    std::string text;
    float fontSize = 48;  // = 48 // design pixels
    Color color{0, 0, 0, 1};
    TextAlign align = TextAlign::centre;
    bool bold = false;
    // Above 0: the text keeps to one line within the node's width, drawn smaller down to this size and
    // then shortened with an ellipsis (engine/TextFit.h); for texts that hold a player's name.
    float fitSmallest = 0;
    // How many bytes at the end the ellipsis spares (the words after a name).
    std::size_t fitKeptEnd = 0;
};

}  // namespace engine
