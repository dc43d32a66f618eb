#pragma once
// DragAndDrop: lets a player drag a card and drop it into an empty cell. Every card carries one; it
// starts disabled, the match controller enables it on the card that may move, and a locked placement
// disables it again. The match controller also seats the cards it moves itself through a press and a
// release with no pointer data.

#include "engine/Component.h"
#include "engine/Input.h"
#include "engine/Math.h"

namespace engine {
class Node;
}
namespace match {
class Game;
}

namespace table {

class ConfirmBtn;
class UndoBtn;

class DragAndDrop final : public engine::Behaviour<DragAndDrop>, public engine::PointerTarget {
public:
    engine::Node* gameBoard = nullptr;  // set with the card template; nothing reads it
    ConfirmBtn* confirmBtn = nullptr;
    UndoBtn* undoBtn = nullptr;
    bool isDragging = false;
    match::Game* game = nullptr;
    engine::Vec3 originalPosition{};
    engine::Node* originalParent = nullptr;

    void initialize();
    void OnPointerDown(const engine::PointerEvent* event) override;
    void OnPointerUp(const engine::PointerEvent* event) override;

protected:
    void onStart() override { initialize(); }
    void onEnable() override { initialize(); }
    void onUpdate() override;

private:
    void seat(engine::Node& cell);
    void putBack();
};

}  // namespace table
