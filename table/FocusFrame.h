#pragma once
// FocusFrame: a rectangular ring drawn around another element: the keyboard's cursor on the board, the
// focus ring of a control, the mark of the last card placed. Its node holds four bars (children named
// "Top", "Bottom", "Left" and "Right", made with the screen); surround() lays them around a target, which
// may lie under another parent and scale. The frame sits a little outside the target, so it never covers
// what it marks.

#include "engine/Component.h"

namespace engine {
class Node;
}

namespace table {

class FocusFrame final : public engine::Behaviour<FocusFrame> {
public:
    float thickness = 8;  // = 8 // in the frame's own units
    float outset = 4;     // = 4 // between the target's edge and the inner edge of the ring

    // Puts the ring around `target` (keeping the frame's own depth) and shows it.
    void surround(const engine::Node& target);
    void hide();
    // The element the ring was last put around while shown; nothing while hidden.
    const engine::Node* target() const { return around; }

private:
    const engine::Node* around = nullptr;
};

}  // namespace table
