/*
 * Switches a component between live and not live, and passes task and timer calls to the device's
 * scheduler with the component as their owner.
 */
#include "engine/Component.h"

#include "engine/App.h"
#include "engine/Node.h"

namespace engine {

App& Component::app() const { return owner->app(); }

void Component::setEnabled(bool value) {
    if (enabledFlag == value) return;
    enabledFlag = value;
    // Without an active node only the flag changes; Node::refreshLiveness() reads it on
    // activation.
    if (owner == nullptr || !owner->activeInHierarchy()) return;
    if (value && !live) becomeLive();
    else if (!value && live) stopBeingLive();
}

void Component::becomeLive() {
    // Set before onEnable, so that a setEnabled(false) made inside it is answered with onDisable.
    live = true;
    owner->app().noteLiveness(*this, true);
    onEnable();
}

void Component::stopBeingLive() {
    live = false;
    owner->app().noteLiveness(*this, false);
    onDisable();
}

void Component::startTask(Task task) { app().tasks().start(std::move(task), *this); }

void Component::stopAllTasks() { app().tasks().cancelOwnedBy(*this); }

std::size_t Component::runningTaskCount() const { return app().tasks().taskCountOwnedBy(*this); }

TaskScheduler::TimerId Component::invokeRepeating(std::function<void()> action, double firstDelay, double interval) {
    return app().tasks().repeat(*this, std::move(action), firstDelay, interval);
}

}  // namespace engine
