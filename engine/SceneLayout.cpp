/*
 * Turns the active node tree into a flat list of pixel rectangles, ordered by depth. A walk
 * gathers the nodes that have something to show, a sort orders them, and each is then converted
 * from world units to design pixels and on to the box's pixels. The results point at the nodes, so
 * they hold only while those live. The ink helpers derive colours and tell whether a control is
 * disabled.
 */
#include "engine/SceneLayout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/App.h"
#include "engine/Button.h"
#include "engine/MainView.h"
#include "engine/Picture.h"
#include "engine/TextInput.h"
#include "engine/TextLabel.h"
#include "engine/Toggle.h"

namespace engine {
namespace {

template <class T>
bool live(const Node& node) {
    const T* part = node.getComponent<T>();
    return part != nullptr && part->isActiveAndEnabled();
}

struct Item {
    const Node* node;
    float depth;
};

// An inactive or dying node drops its whole subtree, but one with nothing to show is still walked
// for its children.
void collect(const Node& node, std::vector<Item>& items) {
    if (!node.activeInHierarchy() || node.isPendingDestroy()) return;
    if (live<Picture>(node) || live<TextLabel>(node) || live<TextInput>(node) || live<Toggle>(node))
        items.push_back({&node, node.worldPosition().z});
    for (std::size_t i = 0; i < node.childCount(); ++i) collect(node.child(i), items);
}

}  // namespace

std::vector<PlacedNode> layOutScene(App& app, const DesignArea& box) {
    std::vector<Item> items;
    collect(app.root(), items);
    // Larger z comes first. The sort must be stable so that equal depths keep tree order, a parent
    // before its children.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.depth > b.depth; });

    const MainView* view = app.findFirstActive<MainView>();
    // Without a view, the design height spans 10 world units: at a height of 1000, a pixel is 0.01
    // units.
    const float worldPerPixel = view != nullptr ? view->worldUnitsPerPixel() : 10 / box.design.y;
    std::vector<PlacedNode> placed;
    placed.reserve(items.size());
    for (const Item& item : items) {
        const Node& node = *item.node;
        const Vec3 world = node.worldPosition();
        const Vec2 onScreen = view != nullptr ? view->worldToScreen(world)
                                              : Vec2{box.design.x / 2 + world.x / worldPerPixel, box.design.y / 2 - world.y / worldPerPixel};
        // Turns about y add up through the ancestors and only narrow the width: 60 degrees halves
        // it, 90 leaves none, and 180 restores it.
        float turn = 0;
        for (const Node* n = &node; n != nullptr; n = n->parent()) turn += n->localRotation().y;
        const Vec3 scale = node.worldScale();
        Placement at;
        const Vec2 centre = box.toPixels(onScreen);
        at.centreX = centre.x;
        at.centreY = centre.y;
        at.unit = std::abs(scale.y) / worldPerPixel * box.scale;
        at.width = node.size().x * std::abs(scale.x) / worldPerPixel * box.scale *
                   std::abs(std::cos(turn * std::numbers::pi_v<float> / 180));
        at.height = node.size().y * at.unit;
        // World y runs up and pixel y down, so the angle changes sign.
        at.angle = -node.worldRotationZ();
        placed.push_back({&node, at});
    }
    return placed;
}

namespace ink {

float luminance(Color c) {
    return 0.30f * std::clamp(c.r, 0.0f, 1.0f) + 0.59f * std::clamp(c.g, 0.0f, 1.0f) + 0.11f * std::clamp(c.b, 0.0f, 1.0f);
}

// Brightness is squeezed into 0.25 to 0.75, so black and white both end as greys; white gives
// 0.75.
Color greyed(Color c) {
    const float grey = 0.25f + 0.5f * luminance(c);
    return {grey, grey, grey, std::clamp(c.a, 0.0f, 1.0f) * 0.7f};
}

Color darker(Color c) {
    return {std::clamp(c.r, 0.0f, 1.0f) * 0.72f, std::clamp(c.g, 0.0f, 1.0f) * 0.72f, std::clamp(c.b, 0.0f, 1.0f) * 0.72f, c.a};
}

// An enabled button decides before a toggle on the same node.
bool disabledControl(const Node& node) {
    if (const auto* button = node.getComponent<Button>(); button != nullptr && button->isActiveAndEnabled())
        return !button->interactable;
    if (const auto* toggle = node.getComponent<Toggle>(); toggle != nullptr && toggle->isActiveAndEnabled())
        return !toggle->interactable;
    return false;
}

}  // namespace ink

}  // namespace engine
