#include "table/GreenLineController.h"

#include "engine/App.h"
#include "engine/Picture.h"
#include "match/Game.h"

namespace table {

void GreenLineController::onStart() {
    game = app().findFirstActive<match::Game>();
    image = node().getComponent<engine::Picture>();
    hide();
}

// The colour components are 255 on purpose: only the alpha switches; a renderer clamps the rest.
void GreenLineController::show() {
    if (image != nullptr) image->tint = {255, 255, 255, 1};
}

void GreenLineController::hide() {
    if (image != nullptr) image->tint = {255, 255, 255, 0};
}

void GreenLineController::onUpdate() {
    // Between rounds nobody is to move, whatever currentPlayer still says.
    const std::int32_t player = game != nullptr && game->roundInPlay() ? game->currentPlayer : 0;
    if (player == 1 && node().nameStartsWith("H")) show();
    else if (player == 2 && node().nameStartsWith("V")) show();
    else hide();
}

}  // namespace table
