#pragma once
// ConfirmBtn: makes the current placement final by announcing its cell in the switch-player event.
// Each placement is announced once: a second press, or a press while the first announcement is still
// on its way through the room, sends nothing.

#include "engine/Component.h"
#include "engine/Node.h"

namespace match {
class Game;
}

namespace table {

class UndoBtn;

class ConfirmBtn final : public engine::Behaviour<ConfirmBtn> {
public:
    UndoBtn* undoBtn = nullptr;  // set with the screen; nothing reads it
    match::Game* game = nullptr;
    // The hint control, which stands here until a card is placed. It leaves as Confirm comes, in the same
    // frame: it would otherwise take the next frame's press, meant for Confirm, before it hid itself.
    engine::Node* samePlace = nullptr;

    void show() {
        node().setActive(true);
        if (samePlace != nullptr) samePlace->setActive(false);
    }
    void hide() { node().setActive(false); }
    void OnButtonPress();

protected:
    void onStart() override;
};

}  // namespace table
