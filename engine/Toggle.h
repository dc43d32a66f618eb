#pragma once
// Toggle: an on/off switch. Toggles that share a ToggleGroup form one exclusive choice: turning one on
// turns the others off (each reporting its change). A toggle in a group cannot be turned off by a press.

#include <functional>

#include "engine/Component.h"
#include "engine/Input.h"

namespace engine {

class ToggleGroup final : public Behaviour<ToggleGroup> {};

class Toggle final : public Behaviour<Toggle>, public PointerTarget {
public:
    bool isOn() const { return on; }
    // Sets the state; reports a change through onValueChanged (and turns the rest of the group off).
    void setIsOn(bool value);
    // Sets the state without reporting it.
    void setIsOnWithoutNotify(bool value) { on = value; }

    ToggleGroup* group = nullptr;
    std::function<void(Toggle&)> onValueChanged;
    bool interactable = true;

    // A press and release on the toggle, as a person makes it.
    bool click();
    void OnPointerDown(const PointerEvent*) override { pressed = interactable; }
    void OnPointerUp(const PointerEvent* event) override;

private:
    bool on = false;
    bool pressed = false;
};

}  // namespace engine
