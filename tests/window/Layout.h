#pragma once
// Layout: where the screens put their elements, read from a windowless device that builds the same
// screens. The window tests aim their taps and read their pixels by these places, so they follow the
// layouts as they change instead of repeating their numbers.

#include <map>
#include <string>
#include <vector>

#include "Screenshot.h"

namespace test {

struct Layout {
    // Rectangles in design pixels (y down), by node name; "Panel/Part" names a part of a panel
    // whose parts have names that other panels use too.
    std::map<std::string, Rect> places;

    const Rect& operator[](const std::string& name) const;
    Vec2 centreOf(const std::string& name) const;

    // The menu screen's elements, those of hidden panels too.
    // `area` is the design area: 1920 x 1080 for a wide window.
    static Layout ofMenuScreen(const std::vector<std::string>& names, Vec2 area = {1080, 1920});
    // The game screen of a local game for two, dealt: the 25 cells ("Space0".."Space24") and `names`;
    // with `playerToMove` 1 or 2, as it stands on that player's turn (the turn controls move to the mover).
    static Layout ofGameScreen(const std::vector<std::string>& names, int playerToMove = 0, Vec2 area = {1080, 1920});
};

}  // namespace test
