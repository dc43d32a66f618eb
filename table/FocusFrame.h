#pragma once
// FocusFrame: a rectangular ring drawn around another element: the keyboard's cursor on the board, the
// focus ring of a control, the mark of the last card placed, the hint. Its node holds four bars (children
// named "Top", "Bottom", "Left" and "Right", made with the screen); surround() lays them around a target,
// which may lie under another parent and scale. The frame sits a little outside the target, so it never
// covers what it marks.
//
// A frame of corners (cornerShare above 0) has four more bars, "TopEnd", "BottomEnd", "LeftEnd" and
// "RightEnd": each side is then two arms reaching in from its corners, open in the middle, so that it is
// told from a whole ring by its form as well as by its colour.

#include "engine/Component.h"

namespace engine {
class Node;
}

namespace table {

class FocusFrame final : public engine::Behaviour<FocusFrame> {
public:
    float thickness = 8;  // = 8 // in the frame's own units
    float outset = 4;     // = 4 // between the target's edge and the inner edge of the ring
    float cornerShare = 0;  // = 0 // each corner's arm as a share of its side; 0: whole sides

    // Puts the ring around `target` (keeping the frame's own depth) and shows it.
    void surround(const engine::Node& target);
    void hide();
    // The element the ring was last put around while shown; nothing while hidden.
    const engine::Node* target() const { return around; }

private:
    const engine::Node* around = nullptr;
};

}  // namespace table
