/*
 * Turns a pointer press and release into a run of the action: the press arms the button, and the
 * release disarms it and calls click() when still inside the box.
 */
#include "engine/Button.h"

#include "engine/BoxCollider2D.h"
#include "engine/Node.h"

namespace engine {

bool Button::click() {
    if (!isActiveAndEnabled() || !interactable || !onClick) return false;
    // Copy: the action may destroy or rebind this button.
    const auto action = onClick;
    action();
    return true;
}

void Button::OnPointerDown(const PointerEvent*) { pressed = interactable; }

void Button::OnPointerUp(const PointerEvent* event) {
    const bool wasPressed = pressed;
    // Cleared before click(), after which the button may be gone.
    pressed = false;
    if (!wasPressed || event == nullptr) return;
    const auto* box = node().getComponent<BoxCollider2D>();
    if (box != nullptr && !box->containsWorldPoint({event->worldPosition.x, event->worldPosition.y})) return;
    click();
}

}  // namespace engine
