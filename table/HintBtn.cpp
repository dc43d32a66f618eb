/*
 * Offers the hint button, runs a hint request across frames and takes the shown hint away when it
 * no longer fits. A press hands the table to the source and records it as text in askedFor; the
 * think task then calls carryOn frame by frame until an answer arrives or the table differs from
 * that record. show() stores the turn and card count that onUpdate compares to clear the hint.
 */
#include "table/HintBtn.h"

#include "engine/App.h"
#include "engine/Node.h"
#include "engine/Task.h"
#include "engine/TextLabel.h"
#include "match/BoardSpace.h"
#include "match/Game.h"
#include "net/Multiplayer.h"
#include "table/FocusFrame.h"

namespace table {

void HintBtn::onStart() {
    // A game already set is kept; the search is a fallback.
    if (game == nullptr) game = app().findFirstActive<match::Game>();
    // Online there is no hint, and so no count in the summary either.
    if (summaryText != nullptr) summaryText->node().setActive(net::multiplayer(app()).offlineMode());
}

// The single gate for the button, the press and the running thought. The null tests come first, so
// callers may use game and source once this is true; it also guarantees player 1 or 2 and a
// non-empty stack.
bool HintBtn::offered() const {
    if (game == nullptr || source == nullptr || !net::multiplayer(app()).offlineMode()) return false;
    if (!game->roundInPlay() || game->dealInProgress() || game->gameOverTrigged || game->cardInMotion()) return false;
    const std::int32_t player = game->currentPlayer;
    if ((player != 1 && player != 2) || game->computerFor(player) != nullptr) return false;
    if (game->placementOpen() || (game->confirmBtn != nullptr && game->confirmBtn->activeSelf())) return false;
    return !game->stackOf(player).empty() && cardsOnBoard() < static_cast<std::int32_t>(game->boardSpaces.size());
}

std::int32_t HintBtn::cardsOnBoard() const {
    std::int32_t cards = 0;
    // Without a game the loop does not run and the count is 0.
    for (std::int32_t cell = 0; game != nullptr && cell < static_cast<std::int32_t>(game->boardSpaces.size()); ++cell)
        cards += game->cardOnCell(cell) != nullptr ? 1 : 0;
    return cards;
}

void HintBtn::onUpdate() {
    const bool offer = offered();
    if (button != nullptr) {
        if (offer) {
            // Player 1 uses entry 0 and player 2 entry 1; offered() has ruled out other values.
            const engine::Vec2 at = buttonAt[static_cast<std::size_t>(game->currentPlayer - 1)];
            const engine::Vec3 now = button->localPosition();
            if (now.x != at.x || now.y != at.y) button->setLocalPosition({at.x, at.y, now.z});
        }
        if (button->activeSelf() != offer) button->setActive(offer);
    }
    // A negative shownCell means no hint is up. A hint given with 7 cards on the board goes when
    // the eighth lands, and also when the turn passes or the round ends.
    if (shownCell >= 0 && (game == nullptr || game->currentPlayer != shownForPlayer || cardsOnBoard() != shownForCards ||
                           !game->roundInPlay()))
        clearHint();
    if (summaryText != nullptr) summaryText->text = "Hints used this match: " + std::to_string(hintsUsed);
}

void HintBtn::OnButtonPress() {
    if (!offered() || thinking()) return;
    const std::int32_t player = game->currentPlayer;
    // Empty cells stay null. The loop stops at the smaller of 25 and the board's own size.
    std::array<const std::string*, 25> cells{};
    for (std::size_t cell = 0; cell < cells.size() && cell < game->boardSpaces.size(); ++cell) {
        const engine::Node* card = game->cardOnCell(static_cast<std::int32_t>(cell));
        cells[cell] = card != nullptr ? &card->name() : nullptr;
    }
    source->beginHint(cells, game->stackOf(player).back()->name(), game->potentialRemainingCards, player, game->dealer);
    // Must be set before the task starts, since its first carryOn compares the table with this
    // text.
    askedFor = situation();
    startTask(think());
}

// A task, so that the frame loop does not rest while the hint is thought. The first share is thought in
// the frame of the press: a quick source answers at once.
engine::Task HintBtn::think() {
    carryOn();
    while (thinking()) {
        co_await engine::nextFrame();
        carryOn();
    }
}

// Everything a hint depends on: the board, the card to place, the cards not yet seen, who is to move and
// who deals. An answer is shown only while it is unchanged.
std::string HintBtn::situation() const {
    std::string text;
    for (std::int32_t cell = 0; cell < static_cast<std::int32_t>(game->boardSpaces.size()); ++cell) {
        const engine::Node* card = game->cardOnCell(cell);
        // An empty cell is written as "-" and the commas keep cell positions distinct, so the same
        // card on another cell gives a different text.
        text += (card != nullptr ? card->name() : "-") + ",";
    }
    const std::int32_t player = game->currentPlayer;
    const std::vector<engine::Node*>& stack = game->stackOf(player);
    text += "|" + (stack.empty() ? std::string("-") : stack.back()->name()) + "|" + std::to_string(player) + "|" +
            std::to_string(game->dealer) + "|";
    for (const std::string& code : game->potentialRemainingCards) text += code + ",";
    return text;
}

void HintBtn::carryOn() {
    // offered() has to be tested first: situation() uses game without a null check.
    if (!offered() || situation() != askedFor) {
        askedFor.clear();  // stale: the table moved on while the hint was thought
        return;
    }
    const std::optional<HintAnswer> answer = source->thinkOn();
    // No answer yet: askedFor stays as it is, and think() tries again next frame.
    if (!answer) return;
    askedFor.clear();
    show(*answer);
}

void HintBtn::show(const HintAnswer& answer) {
    // An answer outside the board is dropped before it is counted or marked.
    if (answer.cell < 0 || static_cast<std::size_t>(answer.cell) >= game->boardSpaces.size()) return;
    ++hintsUsed;
    shownCell = answer.cell;
    // Taken now as the baseline for onUpdate, which clears the hint once either value differs.
    shownForCards = cardsOnBoard();
    shownForPlayer = game->currentPlayer;
    if (mark != nullptr) mark->surround(*game->boardSpaces[static_cast<std::size_t>(answer.cell)]);
    if (hintText != nullptr) {
        hintText->text = answer.text;
        hintText->node().setActive(true);
    }
    app().log().line("Hint: cell " + std::to_string(answer.cell) + ": " + answer.text);
}

// Takes the mark and text away but leaves hintsUsed alone, so a cleared hint still counts in the
// summary.
void HintBtn::clearHint() {
    shownCell = -1;
    if (mark != nullptr && mark->node().activeSelf()) mark->hide();
    if (hintText != nullptr && hintText->node().activeSelf()) hintText->node().setActive(false);
}

}  // namespace table
