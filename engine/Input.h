#pragma once
// Input: the primary pointer (mouse button or first touch), typed text and the keys of one device.
//
// Backends and tests inject events; the frame loop takes them in its input step, in order, updating
// the pointer state and reporting presses and releases to the pointer targets under the pointer.
// Edit keys go to the text field that has the keyboard; play keys (arrows, Enter, Space, Backspace,
// Escape, Tab) are kept for the frame in which they were taken, for the screen's own keyboard play,
// but only while no text field has the keyboard, so typing a name never moves a card.
// Positions are screen positions in design pixels: x from the left edge, y from the top edge of the
// design area (1080 x 1920 unless the device says otherwise); a backend maps window pixels to them.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine {

struct PointerEvent {
    Vec2 screenPosition;
    Vec3 worldPosition;
};

// A component that wants pointer presses and releases on its node's collider. A release goes to the
// target that took the press, wherever the pointer is then.
class PointerTarget {
public:
    virtual void OnPointerDown(const PointerEvent* event) = 0;
    virtual void OnPointerUp(const PointerEvent* event) = 0;

protected:
    ~PointerTarget() = default;
};

enum class EditKey { backspace, deleteForward, left, right, home, end, enter };

enum class Key { left, right, up, down, enter, space, backspace, escape, tab, hint };

struct KeyPress {
    Key key;
    bool shift = false;  // Shift+Tab steps backwards
};

class Input {
public:
    // [Injection]
    void pressPointer(Vec2 screenPosition);
    void movePointer(Vec2 screenPosition);
    void releasePointer(Vec2 screenPosition);
    void typeText(std::string utf8);
    void pressEditKey(EditKey key);
    void pressKey(Key key, bool shift = false);

    // [State of the current frame]
    Vec2 pointerPosition() const { return position; }
    bool pointerHeld() const { return held; }
    bool pointerPressedThisFrame() const { return pressedThisFrame; }
    bool pointerReleasedThisFrame() const { return releasedThisFrame; }
    // The play keys taken this frame, in the order they were pressed.
    const std::vector<KeyPress>& keysPressedThisFrame() const { return keysThisFrame; }

    struct Event {
        enum class Kind { press, move, release, text, key, playKey } kind;
        Vec2 position{};
        std::string text;
        EditKey key = EditKey::enter;
        KeyPress playKey{Key::enter};
    };

private:
    friend class App;
    std::deque<Event> queued;
    Vec2 position{};
    bool held = false;
    bool pressedThisFrame = false;
    bool releasedThisFrame = false;
    std::vector<KeyPress> keysThisFrame;
};

}  // namespace engine
