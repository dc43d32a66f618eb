#pragma once
// UiRoot: marks a screen's UI root area, the canvas whose layout rectangle is the design area that the
// screen's elements are laid out in. Elements that size themselves to the screen read that rectangle.
//
// The area follows the design area when the window turns it (a wide window lays it on its side): the root
// takes the design area's new size, and a scale that keeps one UI unit to a design pixel and the area 10
// world units tall. A root built for the design area it starts on keeps the size it was given.

#include "engine/Component.h"
#include "engine/Math.h"

namespace table {

class UiRoot final : public engine::Behaviour<UiRoot> {
public:
    // Whether the root lies on its side (wider than tall): the screen's wide layout is wanted.
    bool wide() const;

protected:
    void onStart() override;
    void onUpdate() override;

private:
    void fit(engine::Vec2 area);
    engine::Vec2 fittedTo{};  // the design area the root last took the shape of
};

}  // namespace table
