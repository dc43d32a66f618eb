#pragma once
// UndoBtn: takes the placed card back onto the top of its player's stack, before it is confirmed.

#include "engine/Component.h"
#include "engine/Node.h"

namespace match {
class Game;
}

namespace table {

class UndoBtn final : public engine::Behaviour<UndoBtn> {
public:
    match::Game* game = nullptr;

    void show() { node().setActive(true); }
    void hide() { node().setActive(false); }
    void OnButtonPress();

protected:
    void onStart() override;
};

}  // namespace table
