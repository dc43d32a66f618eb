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
// itself copyable by deriving from Behaviour<Itself>.

#include <functional>
#include <memory>

#include "engine/Task.h"
#include "engine/TaskScheduler.h"

namespace engine {

class App;
class Node;

class Component {
public:
    virtual ~Component() = default;

    Node& node() const { return *owner; }
    App& app() const;

    bool enabled() const { return enabledFlag; }
    void setEnabled(bool value);
    bool isActiveAndEnabled() const { return live; }
    bool hasStarted() const { return started; }

    // Runs the task now up to its first wait; the frame loop resumes it.
    void startTask(Task task);
    void stopAllTasks();
    std::size_t runningTaskCount() const;
    // Calls `action` after `firstDelay` scaled seconds, then every `interval` seconds.
    TaskScheduler::TimerId invokeRepeating(std::function<void()> action, double firstDelay, double interval);

    virtual std::unique_ptr<Component> clone() const = 0;

protected:
    Component() = default;
    Component(const Component& other) : enabledFlag(other.enabledFlag) {}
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

    Node* owner = nullptr;
    bool enabledFlag = true;
    bool live = false;
    bool started = false;
};

template <class Derived>
class Behaviour : public Component {
public:
    std::unique_ptr<Component> clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

}  // namespace engine
