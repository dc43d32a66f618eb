#pragma once
// UserInput: the tap that places the current card: a press on an empty cell moves the current card
// there at once. Taps are ignored on the computer's turn, on the other device's turn online, and while
// the in-game menu is open.

#include "engine/Component.h"

namespace engine {
class Node;
}
namespace match {
class Game;
}

namespace table {

class ConfirmBtn;
class UndoBtn;

class UserInput final : public engine::Behaviour<UserInput> {
public:
    engine::Node* menuPanel = nullptr;
    ConfirmBtn* confirmBtn = nullptr;
    UndoBtn* undoBtn = nullptr;
    match::Game* game = nullptr;

    bool shouldIgnoreClick() const;
    void GetClick();
    // The tap's placement on a given cell (the keyboard places through it too): the current card moves
    // there if the cell is empty and the card face up. Returns whether it did.
    bool placeCurrentCardOn(engine::Node& cell);

protected:
    void onStart() override;
    void onUpdate() override;
};

}  // namespace table
