#pragma once
// Node: one object of a screen's tree.
//
// A node has a name, a parent that owns it, ordered children, a local transform (position with depth,
// rotation as Euler angles in degrees, scale), a layout size for elements that have one, an active flag
// and owned components. World transforms combine the parents' position, scale and rotation about the
// viewing axis; depth adds up, scaled by the parents' z scale.
//
// Changing the tree while the frame loop walks it is safe: destroy is deferred to the end of the frame
// (the node stays in the tree until then, but lookups skip it), and the walks tolerate reparenting and
// activation changes made by the components they call.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class App;

class Node {
public:
    Node(App& app, std::string name);
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    App& app() const { return *device; }

    const std::string& name() const { return nodeName; }
    void setName(std::string name) { nodeName = std::move(name); }
    bool nameStartsWith(std::string_view prefix) const { return std::string_view(nodeName).starts_with(prefix); }

    // [Tree]
    Node* parent() const { return parentNode; }
    std::size_t childCount() const { return kids.size(); }
    Node& child(std::size_t index) const { return *kids.at(index); }
    Node* findChild(std::string_view name) const;
    // Depth-first search of the subtree below this node (not the node itself).
    Node* findDescendant(std::string_view name) const;
    Node& createChild(std::string name);
    // Moves this node under `newParent`, keeping its local transform (or its world position).
    void setParent(Node& newParent, bool keepWorldPosition = false);
    bool isDescendantOf(const Node& ancestor) const;

    // [Transform]
    Vec3 localPosition() const { return position; }
    void setLocalPosition(Vec3 value);
    Vec3 localRotation() const { return rotation; }
    void setLocalRotation(Vec3 eulerDegrees);
    Vec3 localScale() const { return scale; }
    void setLocalScale(Vec3 value);
    Vec3 worldPosition() const;
    void setWorldPosition(Vec3 value);
    Vec3 worldScale() const;
    float worldRotationZ() const;
    // The three at once. Kept until the node's transform, or one above it, or its parent changes, so that
    // neither the nodes under one parent (the cells of the board, a stack's cards) nor the frames in which
    // only a card moves work the rest out again.
    struct WorldTransform {
        Vec3 position;
        Vec3 scale;
        float rotationZ;
    };
    WorldTransform worldTransform() const;
    // Layout rectangle of an element, in this node's local units (0 x 0 for nodes without one).
    Vec2 size() const { return layoutSize; }
    void setSize(Vec2 value) { layoutSize = value; }

    // [Activity]
    bool activeSelf() const { return activeFlag; }
    bool activeInHierarchy() const { return liveInTree; }
    void setActive(bool active);

    // [Components]
    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        attach(std::move(component));
        return ref;
    }
    // The first component of the node that is a T.
    template <class T>
    T* getComponent() const {
        if constexpr (HasOwnKind<T>) {
            return static_cast<T*>(componentOfKind(&componentKindOf<T>));
        } else {
            for (const auto& c : parts)
                if (auto* found = dynamic_cast<T*>(c.get())) return found;
            return nullptr;
        }
    }
    Component* componentOfKind(const ComponentKind* kind) const {
        for (const auto& c : parts)
            if (c->kind() == kind) return c.get();
        return nullptr;
    }
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return parts; }

    // [Life]
    // Copies `original` (its subtree and components) as a new child of `parent`.
    static Node& instantiate(const Node& original, Node& parent);
    // Destroys this node and its subtree at the end of the frame.
    void destroy();
    bool isPendingDestroy() const { return pendingDestroy; }

private:
    friend class App;

    void attach(std::unique_ptr<Component> component);
    void markPlacedStale();
    void refreshLiveness();
    void copyInto(Node& copy) const;
    // Ends every component of the subtree (disable, destroy) and detaches it from its parent's list.
    std::unique_ptr<Node> detachFromParent();
    void endComponents();

    App* device;
    std::string nodeName;
    Node* parentNode = nullptr;
    std::vector<std::unique_ptr<Node>> kids;
    std::vector<std::unique_ptr<Component>> parts;

    Vec3 position{};
    Vec3 rotation{};
    Vec3 scale{1, 1, 1};
    Vec2 layoutSize{};
    mutable WorldTransform placed{};
    mutable bool placedStale = true;  // `placed` is to be worked out again; true for the whole subtree below
    bool activeFlag = true;
    bool liveInTree = false;  // active in the hierarchy, as last delivered to the components
    bool pendingDestroy = false;
};

// Shows or hides a node that a layout may leave out: nothing happens for none.
inline void setActiveIfPresent(Node* node, bool active) {
    if (node != nullptr) node->setActive(active);
}

template <class T>
T* Node::getComponentInChildren(bool includeInactive) const {
    if (includeInactive || liveInTree)
        if (T* own = getComponent<T>()) return own;
    for (const auto& kid : kids)
        if (T* found = kid->getComponentInChildren<T>(includeInactive)) return found;
    return nullptr;
}

}  // namespace engine
