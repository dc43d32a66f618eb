/*
 * Runs each time the panel is enabled and turns the match controller's result into what the panel
 * shows. A result of zero leaves the next-round button, the new-game button and the winner text as
 * they were.
 */
#include "table/ScoringSummary.h"

#include "engine/App.h"
#include "engine/TextLabel.h"
#include "match/Game.h"
#include "menus/LoadPrefs.h"
#include "table/NextRoundBtn.h"

namespace table {

void ScoringSummary::onEnable() {
    auto* game = app().findFirstActive<match::Game>();
    const std::int32_t result = game != nullptr ? game->isGameOver() : 0;
    if (result > 0) {
        if (nextRoundBtn != nullptr) {
            // Goes through the button's own component when it has one, and otherwise deactivates
            // the node directly, so the next round is not offered either way.
            if (auto* next = nextRoundBtn->getComponent<NextRoundBtn>()) next->hide();
            else nextRoundBtn->setActive(false);
        }
        if (newGameBtn != nullptr) newGameBtn->setActive(true);
        app().log().line("Game over!");
        if (winnerText != nullptr) {
            winnerText->node().setActive(true);
            const auto nameOf = [](const engine::TextLabel* label, std::int32_t player) {
                return menus::shownPlayerName(label != nullptr ? label->text : std::string(), player);
            };
            // Here result is above zero: 1 and 2 name the winning player, and any other value is a
            // tie.
            if (result == 2) winnerText->text = nameOf(player2Text, 2) + " wins!";
            else if (result == 1) winnerText->text = nameOf(player1Text, 1) + " wins!";
            else winnerText->text = "Tie Game!";
        }
    }
    // Outside the game-over branch, so the hand summary buttons come back after an ordinary round
    // too.
    if (handSummaryButtons != nullptr) handSummaryButtons->setActive(true);
}

}  // namespace table
