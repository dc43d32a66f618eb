#pragma once
// Button: calls its action when a press that began on it is released on it (or when click() is called,
// as a test or a keyboard shortcut does). A button that is not interactable shows its disabled look and
// ignores both. Needs a BoxCollider2D on its node for pointer reports.

#include <functional>

#include "engine/Component.h"
#include "engine/Input.h"

namespace engine {

class Button final : public Behaviour<Button>, public PointerTarget {
public:
    Button() = default;
    explicit Button(std::function<void()> action) : onClick(std::move(action)) {}

    std::function<void()> onClick;
    bool interactable = true;

    bool isPressed() const { return pressed; }
    // Presses the button as a person would, if it is live and interactable; returns whether it ran.
    bool click();

    void OnPointerDown(const PointerEvent* event) override;
    void OnPointerUp(const PointerEvent* event) override;

protected:
    void onDisable() override { pressed = false; }

private:
    bool pressed = false;
};

}  // namespace engine
