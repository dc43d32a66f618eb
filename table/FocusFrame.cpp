/*
 * Sizes and places a ring of four bars around a target node. The target's size is first converted
 * to the frame's own units, and the bars are then laid out from the resulting inner rectangle. The
 * ring does not follow its target: after the target moves or changes size, surround has to be
 * called again.
 */
#include "table/FocusFrame.h"

#include <cmath>

#include "engine/Node.h"

namespace table {

void FocusFrame::surround(const engine::Node& target) {
    around = &target;
    node().setActive(true);
    const engine::Vec3 at = target.worldPosition();
    node().setWorldPosition({at.x, at.y, node().worldPosition().z});

    // The target's size in the frame's own units.
    const engine::Vec3 theirs = target.worldScale();
    const engine::Vec3 ours = node().worldScale();
    // With a target 100 wide at scale 2, a frame at scale 1 and an outset of 4, w is 200 + 8 =
    // 208. The absolute values keep the size positive for a mirrored node.
    const float w = target.size().x * std::abs(theirs.x) / std::abs(ours.x) + 2 * outset;
    const float h = target.size().y * std::abs(theirs.y) / std::abs(ours.y) + 2 * outset;
    node().setSize({w, h});

    // With w = 208 and t = 8 the left bar is centred at -108 and spans -112 to -104, so its inner
    // edge meets the rectangle. The top and bottom bars are 2t longer to fill the corners.
    const float t = thickness;
    const struct {
        const char* name;
        engine::Vec2 at;
        engine::Vec2 size;
    } bars[] = {
        {"Top", {0, (h + t) / 2}, {w + 2 * t, t}},
        {"Bottom", {0, -(h + t) / 2}, {w + 2 * t, t}},
        {"Left", {-(w + t) / 2, 0}, {t, h}},
        {"Right", {(w + t) / 2, 0}, {t, h}},
    };
    for (const auto& bar : bars) {
        engine::Node* part = node().findChild(bar.name);
        if (part == nullptr) continue;
        part->setLocalPosition({bar.at.x, bar.at.y, part->localPosition().z});
        part->setSize(bar.size);
    }
}

void FocusFrame::hide() {
    around = nullptr;
    node().setActive(false);
}

}  // namespace table
