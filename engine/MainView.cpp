/*
 * Converts between design pixels and world units around the node's position, ignoring its rotation
 * and scale.
 */
#include "engine/MainView.h"

#include "engine/App.h"

namespace engine {

float MainView::worldUnitsPerPixel() const { return worldHeight / app().screenSize().y; }

Vec3 MainView::screenToWorld(Vec2 screen) const {
    const Vec2 area = app().screenSize();
    const Vec3 centre = node().worldPosition();
    const float k = worldUnitsPerPixel();
    // Screen y grows downwards, so it is flipped: with worldHeight 10 and 1920 pixels, y = 0 lies
    // 5 units above the centre.
    return {centre.x + (screen.x - area.x / 2) * k, centre.y + (area.y / 2 - screen.y) * k, 0};
}

Vec2 MainView::worldToScreen(Vec3 world) const {
    const Vec2 area = app().screenSize();
    const Vec3 centre = node().worldPosition();
    const float k = worldUnitsPerPixel();
    return {area.x / 2 + (world.x - centre.x) / k, area.y / 2 - (world.y - centre.y) / k};
}

}  // namespace engine
