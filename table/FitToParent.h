#pragma once
// FitToParent: an element laid out to fill its parent (the felt, the backdrops of full-screen panels). It
// takes its parent's size when the screen starts and whenever that size changes, as the UI root's does when
// the window turns the design area.

#include "engine/Component.h"
#include "engine/Node.h"

namespace table {

class FitToParent final : public engine::Behaviour<FitToParent> {
protected:
    void onStart() override { fit(); }
    void onUpdate() override { fit(); }

private:
    void fit() {
        const engine::Node* parent = node().parent();
        if (parent == nullptr) return;
        const engine::Vec2 want = parent->size();
        const engine::Vec2 now = node().size();
        if (want.x != now.x || want.y != now.y) node().setSize(want);
    }
};

}  // namespace table
