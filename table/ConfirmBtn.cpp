/*
 * Turns a press into a switch-player event that carries the number of the cell holding the last
 * played card. The number comes from the cell's node name, and the game's announcePlacement
 * decides whether the event may go out.
 */
#include "table/ConfirmBtn.h"

#include <charconv>

#include "engine/App.h"
#include "match/EventHandler.h"
#include "match/Game.h"
#include "table/DragAndDrop.h"

namespace table {

void ConfirmBtn::onStart() {
    game = app().findFirstActive<match::Game>();
    hide();
}

void ConfirmBtn::OnButtonPress() {
    if (game == nullptr) game = app().findFirstActive<match::Game>();
    if (game == nullptr || game->lastPlayedCard == nullptr) return;
    engine::Node* cell = game->lastPlayedCard->parent();
    if (cell == nullptr || cell->name().size() <= 5) return;

    const std::string& name = cell->name();
    std::int32_t space = 0;
    const auto [end, error] = std::from_chars(name.data() + 5, name.data() + name.size(), space);
    // The whole rest of the name must be a number: after the five leading characters "12" gives
    // 12, while "12a" stops at the "a" and is ignored.
    if (error != std::errc{} || end != name.data() + name.size()) return;

    // This comes after the checks on card and cell, so a press without a usable cell returns
    // before anything is announced.
    if (!game->announcePlacement()) {
        app().log().line("Placement already confirmed");
        return;
    }
    // Until the announcement comes back, the card must stay in the cell it names.
    if (auto* drag = game->lastPlayedCard->getComponent<DragAndDrop>()) drag->setEnabled(false);
    match::EventHandler::SendSwitchPlayerEvent(app(), space);
}

}  // namespace table
