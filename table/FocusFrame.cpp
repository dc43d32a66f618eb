/*
 * Sizes and places a ring of bar nodes around another node. surround() converts the target's size
 * into the frame's units, works out the bars for whole sides or for corner arms, and applies them
 * to the children by name. The layout is computed once per call, so a target that moves or resizes
 * needs another call.
 */
#include "table/FocusFrame.h"

#include <algorithm>
#include <cmath>
#include <vector>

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
    // A target 100 wide at scale 2, in a frame at scale 1 with outset 4, gives 100 * 2 / 1 + 8 =
    // 208. The absolute values keep a mirrored target's size positive.
    const float w = target.size().x * std::abs(theirs.x) / std::abs(ours.x) + 2 * outset;
    const float h = target.size().y * std::abs(theirs.y) / std::abs(ours.y) + 2 * outset;
    node().setSize({w, h});

    const float t = thickness;
    const float across = w + 2 * t;  // the top and bottom bars reach over the sides' ends
    struct Bar {
        const char* name;
        engine::Vec2 at;
        engine::Vec2 size;
    };
    std::vector<Bar> bars;
    if (cornerShare <= 0) {
        bars = {{"Top", {0, (h + t) / 2}, {across, t}},
                {"Bottom", {0, -(h + t) / 2}, {across, t}},
                {"Left", {-(w + t) / 2, 0}, {t, h}},
                {"Right", {(w + t) / 2, 0}, {t, h}}};
    } else {
        // Capping the share at one half lets two arms meet in the middle but not overlap. With
        // across 200 and a share of 0.25, an arm is 50 long and centred 75 from the middle,
        // covering 50 to 100.
        const float arm = std::min(cornerShare, 0.5f) * across;
        const float up = std::min(cornerShare, 0.5f) * h;
        const float armX = (across - arm) / 2;
        const float upY = (h - up) / 2;
        bars = {{"Top", {-armX, (h + t) / 2}, {arm, t}},       {"TopEnd", {armX, (h + t) / 2}, {arm, t}},
                {"Bottom", {-armX, -(h + t) / 2}, {arm, t}},   {"BottomEnd", {armX, -(h + t) / 2}, {arm, t}},
                {"Left", {-(w + t) / 2, upY}, {t, up}},        {"LeftEnd", {-(w + t) / 2, -upY}, {t, up}},
                {"Right", {(w + t) / 2, upY}, {t, up}},        {"RightEnd", {(w + t) / 2, -upY}, {t, up}}};
    }
    for (const Bar& bar : bars) {
        engine::Node* part = node().findChild(bar.name);
        // A child that does not exist is skipped.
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
