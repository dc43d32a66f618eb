/*
 * Turns a pointer press into a placement. Each frame, onUpdate first rules out turns that are not
 * this device's, then GetClick finds the board cell under the pointer and placeCurrentCardOn moves
 * the card there. That last step checks the cell and the card but not whose turn it is, so other
 * callers must check that themselves.
 */
#include "table/UserInput.h"

#include "cards/Selectable.h"
#include "engine/App.h"
#include "engine/BoxCollider2D.h"
#include "match/BoardSpace.h"
#include "match/Game.h"
#include "net/Multiplayer.h"
#include "table/ConfirmBtn.h"
#include "table/UndoBtn.h"

namespace table {

void UserInput::onStart() { game = app().findFirstActive<match::Game>(); }

void UserInput::onUpdate() {
    // The null test must come first, because shouldIgnoreClick reads game without checking it.
    if (game == nullptr || shouldIgnoreClick()) return;
    GetClick();
}

bool UserInput::shouldIgnoreClick() const {
    const std::int32_t player = game->currentPlayer;
    if ((player == 1 && game->player1Computer) || (player == 2 && game->player2Computer)) return true;
    const net::Multiplayer& service = net::multiplayer(app());
    if (!service.offlineMode()) {
        // Online, the host plays as player 1 and the other device as player 2, so each ignores
        // presses during the other's turn.
        if (player == 2 && service.isHost()) return true;
        if (player == 1 && !service.isHost()) return true;
    }
    return menuPanel != nullptr && menuPanel->activeInHierarchy();
}

void UserInput::GetClick() {
    if (!app().input().pointerPressedThisFrame()) return;
    const engine::Vec3 world = app().screenToWorld(app().input().pointerPosition());
    engine::BoxCollider2D* hit = app().firstHit({world.x, world.y});
    // Only the collider that firstHit returns is considered; if it is not a board cell by name,
    // the press does nothing.
    if (hit == nullptr || !hit->node().nameStartsWith(match::spaceNamePrefix)) return;
    placeCurrentCardOn(hit->node());
}

bool UserInput::placeCurrentCardOn(engine::Node& cell) {
    auto* space = cell.getComponent<match::BoardSpace>();
    if (space == nullptr || game == nullptr) return false;
    if (space->card != nullptr) {
        app().log().line(cell.name() + " already has a card");
        return false;
    }
    std::vector<engine::Node*>& stack = game->stackOf(game->currentPlayer == 1 ? 1 : 2);
    if (stack.empty()) return false;
    engine::Node* card = stack.back();
    // All refusals come before the first change below, so a false return leaves the stack and the
    // cell untouched.
    if (!card->getComponent<cards::Selectable>()->faceUp) return false;

    // The stack, the cell's card and the node's parent change together; UndoBtn reverses all
    // three.
    stack.pop_back();
    space->card = card;
    card->setParent(cell);
    game->notePlacement(card);
    if (confirmBtn != nullptr) confirmBtn->show();
    if (undoBtn != nullptr) undoBtn->show();
    return true;
}

}  // namespace table
