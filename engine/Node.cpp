/*
 * Scene-graph nodes: each holds its components and its children, and keeps two derived states, a
 * cached world transform and whether it is live in the tree. Setters for local values mark the
 * cache stale down the subtree, and the next read rebuilds it from the parents. Changes of parent
 * or activity go through refreshLiveness, which starts or stops components from parent to child.
 * Destruction has two stages: destroy marks the node, then endComponents delivers the last
 * callbacks before the memory goes.
 */
#include "engine/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/App.h"

namespace engine {
namespace {
constexpr float degreesToRadians = std::numbers::pi_v<float> / 180.0f;
}

Node::Node(App& app, std::string name) : device(&app), nodeName(std::move(name)) {}

// Delivers no onDisable or onDestroy itself; endComponents does that beforehand. The device must
// outlive the node.
Node::~Node() {
    for (const auto& part : parts) device->noteDetached(*part);
}

// A child waiting to be destroyed is skipped, so a replacement of the same name is found at once.
Node* Node::findChild(std::string_view name) const {
    for (const auto& kid : kids)
        if (kid->nodeName == name && !kid->pendingDestroy) return kid.get();
    return nullptr;
}

// Depth first: with children A (holding an X) and X, a search for X returns the one inside A.
Node* Node::findDescendant(std::string_view name) const {
    for (const auto& kid : kids) {
        if (kid->pendingDestroy) continue;
        if (kid->nodeName == name) return kid.get();
        if (Node* deeper = kid->findDescendant(name)) return deeper;
    }
    return nullptr;
}

Node& Node::createChild(std::string name) {
    kids.push_back(std::make_unique<Node>(*device, std::move(name)));
    Node& kid = *kids.back();
    kid.parentNode = this;
    kid.refreshLiveness();
    return kid;
}

bool Node::isDescendantOf(const Node& ancestor) const {
    for (const Node* n = parentNode; n != nullptr; n = n->parentNode)
        if (n == &ancestor) return true;
    return false;
}

void Node::setParent(Node& newParent, bool keepWorldPosition) {
    // Moving a node under itself or its own descendant would cut a cycle loose from the tree.
    if (&newParent == parentNode || &newParent == this || newParent.isDescendantOf(*this)) return;
    // Read before detaching, while the old parent still defines the world position.
    const Vec3 world = worldPosition();
    std::unique_ptr<Node> self = detachFromParent();
    newParent.kids.push_back(std::move(self));
    parentNode = &newParent;
    device->updateListStale = true;  // the tree's order changed
    markPlacedStale();
    if (keepWorldPosition) setWorldPosition(world);
    // Last, so that callbacks see the node in its final place. A move between two live parents
    // triggers none.
    refreshLiveness();
}

// Requires a parent. The caller receives ownership and must store the node, or it is deleted.
std::unique_ptr<Node> Node::detachFromParent() {
    auto& siblings = parentNode->kids;
    const auto found = std::find_if(siblings.begin(), siblings.end(), [&](const auto& k) { return k.get() == this; });
    std::unique_ptr<Node> self = std::move(*found);
    siblings.erase(found);
    parentNode = nullptr;
    return self;
}

Vec3 Node::worldScale() const { return worldTransform().scale; }

float Node::worldRotationZ() const { return worldTransform().rotationZ; }

namespace {

// A local position placed in the world by its parent's transform.
Vec3 placedBy(const Node::WorldTransform& parent, Vec3 local) {
    // Scale, then rotate, then shift: a parent at (10, 0), turned 90 degrees, with scale 2 puts
    // local (2, 0) at (10, 4).
    const float angle = parent.rotationZ * degreesToRadians;
    const float cos = angle == 0 ? 1.0f : std::cos(angle);
    const float sin = angle == 0 ? 0.0f : std::sin(angle);
    const float x = local.x * parent.scale.x;
    const float y = local.y * parent.scale.y;
    return {parent.position.x + x * cos - y * sin, parent.position.y + x * sin + y * cos,
            parent.position.z + local.z * parent.scale.z};
}

}  // namespace

Node::WorldTransform Node::worldTransform() const {
    if (!placedStale) return placed;
    if (parentNode == nullptr) {
        placed = {position, scale, rotation.z + 0.0f};
    } else {
        // The recursion refreshes the ancestors first, so a fresh node never has a stale ancestor;
        // markPlacedStale relies on this to stop early.
        const WorldTransform p = parentNode->worldTransform();
        placed = {placedBy(p, position), {p.scale.x * scale.x, p.scale.y * scale.y, p.scale.z * scale.z},
                  rotation.z + p.rotationZ};
    }
    placedStale = false;
    return placed;
}

void Node::markPlacedStale() {
    // A stale node's subtree is stale already.
    if (placedStale) return;
    placedStale = true;
    for (const auto& kid : kids) kid->markPlacedStale();
}

Vec3 Node::worldPosition() const { return worldTransform().position; }

void Node::setLocalPosition(Vec3 value) {
    position = value;
    markPlacedStale();
}

void Node::setLocalRotation(Vec3 eulerDegrees) {
    rotation = eulerDegrees;
    markPlacedStale();
}

void Node::setLocalScale(Vec3 value) {
    scale = value;
    markPlacedStale();
}

// Undoes placedBy in reverse order: under its example parent, world (10, 4) gives offset (0, 4),
// turned back to (4, 0), divided to local (2, 0). An axis with parent scale 0 cannot be inverted
// and gets local 0.
void Node::setWorldPosition(Vec3 value) {
    markPlacedStale();
    if (parentNode == nullptr) {
        position = value;
        return;
    }
    const WorldTransform p = parentNode->worldTransform();
    const Vec3 origin = p.position;
    const Vec3 s = p.scale;
    const float angle = -p.rotationZ * degreesToRadians;
    const float dx = value.x - origin.x;
    const float dy = value.y - origin.y;
    const auto divide = [](float v, float by) { return by == 0.0f ? 0.0f : v / by; };
    position = {divide(dx * std::cos(angle) - dy * std::sin(angle), s.x),
                divide(dx * std::sin(angle) + dy * std::cos(angle), s.y), divide(value.z - origin.z, s.z)};
}

void Node::setActive(bool active) {
    if (activeFlag == active) return;
    activeFlag = active;
    refreshLiveness();
}

void Node::refreshLiveness() {
    // Without a parent, only the device's scene root counts as live; a detached tree stays
    // dormant.
    const bool parentLive = parentNode != nullptr ? parentNode->liveInTree : device->sceneRoot.get() == this;
    const bool shouldBeLive = activeFlag && parentLive;
    if (shouldBeLive == liveInTree) return;
    liveInTree = shouldBeLive;
    // A component called here may change this node's activity again; that nested call then delivers
    // the opposite transition, so each step checks the state afresh.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The reference survives growth of `parts`, since the vector holds pointers; indexing
        // likewise lets callbacks add components.
        Component& part = *parts[i];
        if (liveInTree && part.enabledFlag && !part.live) {
            part.becomeLive();
        } else if (!liveInTree && part.live) {
            part.stopBeingLive();
            // After onDisable, so tasks started there end too.
            device->tasks().cancelOwnedBy(part);
        }
    }
    for (std::size_t i = 0; i < kids.size(); ++i) kids[i]->refreshLiveness();
}

void Node::attach(std::unique_ptr<Component> component) {
    component->owner = this;
    // Owner is set and the component stored before becomeLive, whose callback may use its node.
    parts.push_back(std::move(component));
    Component& part = *parts.back();
    device->noteAttached(part);
    if (liveInTree && part.enabledFlag) part.becomeLive();
}

// Fills the copy without waking it: components are added directly rather than through attach, so
// no onEnable sees a half-built subtree.
void Node::copyInto(Node& copy) const {
    copy.position = position;
    copy.rotation = rotation;
    copy.scale = scale;
    copy.layoutSize = layoutSize;
    copy.activeFlag = activeFlag;
    for (const auto& part : parts) {
        copy.parts.push_back(part->clone());
        copy.parts.back()->owner = &copy;
        device->noteAttached(*copy.parts.back());
    }
    for (const auto& kid : kids) {
        auto kidCopy = std::make_unique<Node>(*device, kid->nodeName);
        kid->copyInto(*kidCopy);
        kidCopy->parentNode = &copy;
        copy.kids.push_back(std::move(kidCopy));
    }
}

Node& Node::instantiate(const Node& original, Node& parent) {
    auto copy = std::make_unique<Node>(*original.device, original.nodeName);
    // The copy is complete before it joins `parent`, so even a parent inside `original` causes no
    // endless copying. A copy of an inactive template stays inactive until setActive(true).
    original.copyInto(*copy);
    copy->parentNode = &parent;
    parent.kids.push_back(std::move(copy));
    Node& placed = *parent.kids.back();
    placed.refreshLiveness();
    return placed;
}

// Only marks the node; it stays in the tree, and its components stay live, until the device
// removes it.
void Node::destroy() {
    pendingDestroy = true;
    device->destroyRequested = true;
    device->updateListStale = true;  // a node waiting to be destroyed gets no more updates
}

void Node::endComponents() {
    for (std::size_t i = 0; i < parts.size(); ++i) {
        Component& part = *parts[i];
        if (part.live) part.stopBeingLive();
        // Runs even for a component that was never live.
        part.onDestroy();
        // Cancelled last, to catch tasks started by onDisable or onDestroy.
        device->tasks().cancelOwnedBy(part);
    }
    liveInTree = false;
    for (std::size_t i = 0; i < kids.size(); ++i) kids[i]->endComponents();
}

}  // namespace engine
