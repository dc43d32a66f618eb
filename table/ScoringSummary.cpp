/*
 * When the panel is enabled and the game is over, New Game takes the place of the next-round
 * control and the winner line is written; before that both are left as they are, and the hand
 * buttons are shown either way.
 */
#include "table/ScoringSummary.h"

#include <string_view>

#include "engine/App.h"
#include "engine/TextLabel.h"
#include "match/Game.h"
#include "menus/LoadPrefs.h"
#include "table/NextRoundBtn.h"

namespace table {

namespace {
constexpr std::string_view winsSuffix = " wins!";
}

void ScoringSummary::onEnable() {
    auto* game = app().findFirstActive<match::Game>();
    // No game found counts as 0, the same as a game still going.
    const std::int32_t result = game != nullptr ? game->isGameOver() : 0;
    if (result > 0) {
        if (nextRoundBtn != nullptr) {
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
            // A result of 1 or 2 is the winner's number, and any other above 0 is a tie.
            if (result == 2) winnerText->text = nameOf(player2Text, 2) + std::string(winsSuffix);
            else if (result == 1) winnerText->text = nameOf(player1Text, 1) + std::string(winsSuffix);
            else winnerText->text = "Tie Game!";
            // A long name is shortened before the words after it.
            winnerText->fitKeptEnd = result == 1 || result == 2 ? winsSuffix.size() : 0;
        }
    }
    if (handSummaryButtons != nullptr) handSummaryButtons->setActive(true);
}

}  // namespace table
