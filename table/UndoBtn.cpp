/*
 * Reverses a placement that is still open: the card goes back to the end of its player's stack and
 * under that player's deck node, the cell is emptied, and the match controller is told. Both the
 * undo and the confirm controls are then hidden.
 */
#include "table/UndoBtn.h"

#include "engine/App.h"
#include "match/BoardSpace.h"
#include "match/Game.h"
#include "table/ConfirmBtn.h"

namespace table {

void UndoBtn::onStart() {
    game = app().findFirstActive<match::Game>();
    hide();
}

void UndoBtn::OnButtonPress() {
    app().log().line("Undo btn clicked");
    if (game == nullptr) game = app().findFirstActive<match::Game>();
    // Once confirmed, the placement is on its way to the other device and stays where it is.
    if (game == nullptr || game->lastPlayedCard == nullptr || !game->placementOpen()) return;
    engine::Node* holder = game->currentPlayer == 1 ? game->player1Deck : game->player2Deck;
    std::vector<engine::Node*>& stack = game->stackOf(game->currentPlayer == 1 ? 1 : 2);
    engine::Node* card = game->lastPlayedCard;

    // The end of the stack is where UserInput takes the current card from, so the same card is the
    // next to be placed.
    stack.push_back(card);
    // The cell must be read and cleared before setParent below, after which the card's parent is
    // the deck node.
    if (engine::Node* cell = card->parent())
        if (auto* space = cell->getComponent<match::BoardSpace>()) space->card = nullptr;
    // Counted before the card joins the holder: with 5 cards there, the card gets z of -5 steps,
    // one step beyond the card at -4.
    const auto below = static_cast<float>(holder->childCount());
    card->setLocalPosition({0, 0, -match::stackDepthStep * below});
    card->setParent(*holder);
    game->withdrawPlacement();

    hide();
    if (engine::Node* confirm = app().findNode("ConfirmBtn"))
        if (auto* control = confirm->getComponent<ConfirmBtn>()) control->hide();
}

}  // namespace table
