/*
 * Moves a card with the pointer and settles it on release. A press records where the card came
 * from and frees its cell, each frame then follows the pointer, and the release either seats the
 * card in an empty cell or puts it back. The cell's card pointer and the node's parent describe
 * the same placement, so they have to change together.
 */
#include "table/DragAndDrop.h"

#include <algorithm>

#include "engine/App.h"
#include "engine/BoxCollider2D.h"
#include "match/BoardSpace.h"
#include "match/Game.h"
#include "table/ConfirmBtn.h"
#include "table/UndoBtn.h"

namespace table {

namespace {
constexpr float droppedDepthOffset = 0.1f;  // a dropped card lies this much in front of its cell

// Gives null for a missing node, for a name without the cell prefix and for a node without a
// BoardSpace, so callers need one test.
match::BoardSpace* spaceOf(engine::Node* node) {
    if (node == nullptr || !node->nameStartsWith(match::spaceNamePrefix)) return nullptr;
    return node->getComponent<match::BoardSpace>();
}
}  // namespace

void DragAndDrop::initialize() { game = app().findFirstActive<match::Game>(); }

void DragAndDrop::OnPointerDown(const engine::PointerEvent*) {
    if (!enabled()) return;
    isDragging = true;
    originalPosition = node().localPosition();
    originalParent = node().parent();
    // Freeing the cell at the press lets the card be dropped back into the same cell, which would
    // otherwise count as occupied.
    if (auto* space = spaceOf(node().parent())) space->card = nullptr;
}

void DragAndDrop::onUpdate() {
    if (!isDragging) return;
    const engine::Vec3 pointer = app().screenToWorld(app().input().pointerPosition());
    const engine::Vec3 at = node().worldPosition();
    // The card keeps its own depth; only x and y follow the pointer.
    node().setWorldPosition({pointer.x, pointer.y, at.z});
}

void DragAndDrop::OnPointerUp(const engine::PointerEvent*) {
    // A release without an accepted press does nothing, so the stored origin is never used before
    // it is set.
    if (!isDragging) return;
    isDragging = false;
    const engine::Vec3 at = node().worldPosition();
    // The cell is looked up at the card's own position, not the pointer's, which is why a release
    // without pointer data works.
    for (engine::BoxCollider2D* hit : app().overlapPoint({at.x, at.y})) {
        engine::Node& target = hit->node();
        if (&target == &node()) continue;
        auto* space = spaceOf(&target);
        if (space == nullptr || space->card != nullptr) continue;
        seat(target);
        return;
    }
    putBack();
}

void DragAndDrop::seat(engine::Node& cell) {
    if (game != nullptr) {
        // The card leaves the stack that holds it. That is the current player's, except when the next
        // round's dealer event has already changed the player while this card was still travelling.
        for (auto* stack : {&game->player1CardList, &game->player2CardList})
            std::erase(*stack, &node());
    }
    // The component is known to exist here, since the release handler found it through spaceOf
    // before calling.
    cell.getComponent<match::BoardSpace>()->card = &node();
    node().setParent(cell);
    node().setLocalPosition({0, 0, cell.localPosition().z - droppedDepthOffset});
    if (game != nullptr) game->notePlacement(&node());
    app().log().line("Should call confirmBtn show()");
    if (confirmBtn != nullptr) confirmBtn->show();
    if (undoBtn != nullptr) undoBtn->show();
}

void DragAndDrop::putBack() {
    if (originalParent == nullptr) return;
    node().setLocalPosition(originalPosition);
    node().setParent(*originalParent);
    // The press cleared this cell's card, so a card returning to a cell has to be entered there
    // again.
    if (auto* space = spaceOf(originalParent)) space->card = &node();
}

}  // namespace table
