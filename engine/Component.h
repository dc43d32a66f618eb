#pragma once
// Component: the behaviour attached to a scene node.
//
// Lifecycle, as the frame loop delivers it:
//   - onEnable   runs when the component becomes live: it is enabled and its node is active in the
//                hierarchy. That happens inside addComponent when the node is already active, inside
//                Node::setActive / Component::setEnabled otherwise, and while a screen is being built.
//                Activation walks a subtree parent first, then the children in order.
//   - onStart    runs once, in the start step of the first frame in which the component is live, before
//                its first onUpdate. A component that is never live never starts.
//   - onUpdate   runs every frame while live, after every pending onStart of that frame. A component that
//                becomes live during a frame's update step has its first onUpdate in the next frame.
//   - onDisable  runs when it stops being live: disabled, its node leaves the active hierarchy, or it is
//                destroyed while live. Every onEnable is matched by exactly one onDisable.
//   - onDestroy  runs when its node is destroyed: at the end of the frame in which Node::destroy was
//                called, or when the screen is unloaded; after onDisable.
// Tasks and repeating timers started by a component end when it is destroyed or leaves the active
// hierarchy (disabling the component alone does not stop them).
//
// Components are copied with their node when a template node is instantiated; a component class makes
// itself copyable by deriving from Behaviour<Itself>, which also gives it its kind: lookups by class
// compare kinds, and a class derived from such a class (without a Behaviour of its own) has its base's
// kind, so it is found as its base.

#include <functional>
#include <memory>
#include <type_traits>

#include "engine/Task.h"
#include "engine/TaskScheduler.h"

namespace engine {

class App;
class Node;

// The kind of a component class: one object per class that derives from Behaviour<Itself>, told apart by
// its address.
struct ComponentKind {};
template <class T>
inline constexpr ComponentKind componentKindOf{};

class Component {
public:
    virtual ~Component() = default;

    Node& node() const { return *owner; }
    App& app() const;

    bool enabled() const { return enabledFlag; }
    void setEnabled(bool value);
    bool isActiveAndEnabled() const { return live; }
    // Null for a class that does not derive from Behaviour.
    const ComponentKind* kind() const { return kindTag; }

    // Runs the task now up to its first wait; the frame loop resumes it.
    void startTask(Task task);
    void stopAllTasks();
    std::size_t runningTaskCount() const;
    // Calls `action` after `firstDelay` scaled seconds, then every `interval` seconds.
    TaskScheduler::TimerId invokeRepeating(std::function<void()> action, double firstDelay, double interval);

    virtual std::unique_ptr<Component> clone() const = 0;

protected:
    Component() = default;
    explicit Component(const ComponentKind* kind) : kindTag(kind) {}
    Component(const Component& other) : kindTag(other.kindTag), enabledFlag(other.enabledFlag) {}
    Component& operator=(const Component&) = delete;

    virtual void onEnable() {}
    virtual void onStart() {}
    virtual void onUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

private:
    friend class Node;
    friend class App;

    void becomeLive();
    void stopBeingLive();

    const ComponentKind* kindTag = nullptr;
    std::size_t kindSlot = 0;  // its place in the device's list of its kind
    Node* owner = nullptr;
    bool enabledFlag = true;
    bool live = false;
    bool started = false;
};

template <class Derived>
class Behaviour : public Component {
public:
    using BehaviourClass = Derived;

    std::unique_ptr<Component> clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }

protected:
    Behaviour() : Component(&componentKindOf<Derived>) {}
    Behaviour(const Behaviour&) = default;
};

// A class whose objects are exactly the components of its kind: it derives from Behaviour<Itself>. Any
// other class (an interface such as PointerTarget, or a class derived from one with a Behaviour) is
// looked up by dynamic_cast.
template <class T>
concept HasOwnKind = requires { typename T::BehaviourClass; } && std::is_same_v<typename T::BehaviourClass, T>;

}  // namespace engine
