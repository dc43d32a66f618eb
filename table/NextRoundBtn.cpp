/*
 * Hands a press to the match controller's PlayCards and then deactivates its own node, finding the
 * controller again if the start step had none.
 */
#include "table/NextRoundBtn.h"

#include "engine/App.h"
#include "match/Game.h"

namespace table {

void NextRoundBtn::onStart() { game = app().findFirstActive<match::Game>(); }

void NextRoundBtn::OnButtonPress() {
    if (game == nullptr) game = app().findFirstActive<match::Game>();
    if (game != nullptr) game->PlayCards();
    hide();
}

}  // namespace table
