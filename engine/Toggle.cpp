/*
 * Switches a toggle and keeps its group to one choice. A press is remembered until the release,
 * which calls click() and through it setIsOn().
 */
#include "engine/Toggle.h"

#include "engine/App.h"
#include "engine/BoxCollider2D.h"

namespace engine {

void Toggle::setIsOn(bool value) {
    if (on == value) return;
    on = value;
    if (on && group != nullptr) {
        // `on` is already set here; the others go off through setIsOn(false), which skips this
        // block, and report before this toggle does.
        for (Toggle* other : app().findAll<Toggle>(true))
            if (other != this && other->group == group && other->on) other->setIsOn(false);
    }
    if (onValueChanged) {
        const auto report = onValueChanged;
        report(*this);
    }
}

bool Toggle::click() {
    if (!isActiveAndEnabled() || !interactable) return false;
    if (group != nullptr && on) return true;  // the choice stays made
    setIsOn(!on);
    return true;
}

void Toggle::OnPointerUp(const PointerEvent* event) {
    const bool wasPressed = pressed;
    pressed = false;
    if (!wasPressed || event == nullptr) return;
    // Without a box, a release anywhere counts.
    const auto* box = node().getComponent<BoxCollider2D>();
    if (box != nullptr && !box->containsWorldPoint({event->worldPosition.x, event->worldPosition.y})) return;
    click();
}

}  // namespace engine
