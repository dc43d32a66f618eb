#pragma once
// BoxCollider2D: an axis-aligned box on its node, for pointer reports and point queries.
// The box is centred on the node (plus `offset`) and sized in the node's local units; a zero size
// takes the node's layout size. Rotation is not applied: the table's hit areas are never turned.

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class BoxCollider2D final : public Behaviour<BoxCollider2D> {
public:
    BoxCollider2D() = default;
    explicit BoxCollider2D(Vec2 boxSize) : size(boxSize) {}

    Vec2 size{};    // = 0 x 0 // the node's layout size
    Vec2 offset{};

    bool containsWorldPoint(Vec2 world) const;
};

}  // namespace engine
