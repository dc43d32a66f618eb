#pragma once
// UiRoot: marks a screen's UI root area, the canvas whose layout rectangle is the design area that the
// screen's elements are laid out in. Elements that size themselves to the screen read that rectangle.

#include "engine/Component.h"

namespace table {

class UiRoot final : public engine::Behaviour<UiRoot> {};

}  // namespace table
