/*
 * Tests a world point against a box built from the collider's size and offset, both scaled by the
 * node's world transform.
 */
#include "engine/BoxCollider2D.h"

#include <cmath>

#include "engine/Node.h"

namespace engine {

bool BoxCollider2D::containsWorldPoint(Vec2 world) const {
    const Node& owner = node();
    const Vec2 local = (size.x == 0 && size.y == 0) ? owner.size() : size;
    const Node::WorldTransform placed = owner.worldTransform();
    const Vec3 scale = placed.scale;
    const Vec3 centre = placed.position;
    // The absolute value keeps the half sizes positive when a negative scale mirrors the node;
    // points on the edge count as inside.
    const float halfWidth = std::abs(local.x * scale.x) / 2;
    const float halfHeight = std::abs(local.y * scale.y) / 2;
    const float cx = centre.x + offset.x * scale.x;
    const float cy = centre.y + offset.y * scale.y;
    return std::abs(world.x - cx) <= halfWidth && std::abs(world.y - cy) <= halfHeight;
}

}  // namespace engine
