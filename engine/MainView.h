#pragma once
// MainView: the camera of a screen. It shows `worldHeight` world units over the height of the design
// area, centred on its node; the first active MainView converts pointer positions for hit tests.

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class MainView final : public Behaviour<MainView> {
public:
    float worldHeight = 10;  // = 10 // world units from the bottom to the top of the design area

    Vec3 screenToWorld(Vec2 screen) const;
    Vec2 worldToScreen(Vec3 world) const;
    float worldUnitsPerPixel() const;
};

}  // namespace engine
