#pragma once
// FitToParent: marks an element laid out to fill its parent. It has no behaviour of its own: the layout
// gives the element its parent's size when the screen is built, and nothing changes it afterwards.

#include "engine/Component.h"

namespace table {

class FitToParent final : public engine::Behaviour<FitToParent> {
protected:
    void onStart() override {}
    void onUpdate() override {}
};

}  // namespace table
