// Turns and placements of Game: passing the turn, the computer's and the remote player's card moves,
// locking a confirmed placement, and the end of a round.

#include <algorithm>

#include "engine/App.h"
#include "engine/Node.h"
#include "match/BoardSpace.h"
#include "match/ComputerOpponent.h"
#include "match/Game.h"
#include "menus/SettingsController.h"
#include "services/Analytics.h"
#include "table/ConfirmBtn.h"
#include "table/DragAndDrop.h"
#include "table/UndoBtn.h"

namespace match {

namespace {
// Scaled by the frame time, so the speed doesn't depend on the frame rate: a frame of 0.02 s moves
// a card 0.4 units.
constexpr float moveSpeed = 20;      // world units per second
constexpr float arrivalDistance = 0.1f;
}  // namespace

// When the new player is a computer, this also starts its move, so one call can set off the whole
// next turn. For a person it just shows the card and returns.
void Game::switchPlayer() {
    if (currentPlayer == 1) currentPlayer = 2;
    else if (currentPlayer == 2) currentPlayer = 1;
    ShowCurrentPlayerCard();
    ifComputerPlayerPlayCard();
}

ComputerOpponent* Game::computerFor(std::int32_t player) const {
    if (player == 1 && player1Computer) return player1ComputerPlayer;
    if (player == 2 && player2Computer) return computerPlayer;
    return nullptr;
}

void Game::ifComputerPlayerPlayCard() {
    if (!(currentPlayer == 1 && player1Computer) && !(currentPlayer == 2 && player2Computer)) return;
    std::vector<engine::Node*>& stack = stackOf(currentPlayer);
    if (stack.empty()) return;
    ComputerOpponent* computer = computerFor(currentPlayer);
    if (computer == nullptr) {
        app().log().warning("No computer player is set for player " + std::to_string(currentPlayer));
        return;
    }
    engine::Node* card = stack.back();
    computer->beginSpaceToPlay(boardSpaces, card->name(), currentPlayer, dealer);
    startTask(playWhenChosen(*computer, card));
}

// The computer thinks over as many frames as its choice takes. Its cell is played only on the turn it was
// asked for: a newer choice, another player to move, a new round or a card no longer on top of its stack
// leave the answer stale, and it is dropped.
engine::Task Game::playWhenChosen(ComputerOpponent& computer, engine::Node* card) {
    const std::uint64_t asked = ++choicesBegun;
    const std::int32_t player = currentPlayer;
    const std::int32_t round = roundNumber;
    const auto stillAsked = [this, asked, player, round, card] {
        const std::vector<engine::Node*>& stack = stackOf(player);
        return asked == choicesBegun && currentPlayer == player && roundNumber == round && inPlay && !stack.empty() &&
               stack.back() == card && placement != Placement::dropped;
    };
    std::optional<std::int32_t> cell = computer.thinkOn();
    thinking = !cell;
    while (!cell) {
        co_await engine::nextFrame();
        if (!stillAsked()) {
            if (asked == choicesBegun) thinking = false;
            co_return;
        }
        cell = computer.thinkOn();
    }
    thinking = false;
    startTask(moveCardToSpace(card, *cell, false));
}

engine::Task Game::moveCardToSpace(engine::Node* card, std::int32_t spaceNum, bool onlineModeFlag) {
    // The cell is looked up each frame: a window turned on its side moves the board under a moving card.
    const engine::Node* cell = boardSpaces.at(static_cast<std::size_t>(spaceNum));
    ++movingCards;
    while (engine::distance(card->worldPosition(), cell->worldPosition()) > arrivalDistance) {
        const auto step = static_cast<float>(moveSpeed * app().clock().deltaTime);
        card->setWorldPosition(engine::moveTowards(card->worldPosition(), cell->worldPosition(), step));
        co_await engine::nextFrame();
    }

    --movingCards;
    auto* drag = card->getComponent<table::DragAndDrop>();
    drag->setEnabled(true);
    drag->OnPointerDown(nullptr);
    drag->OnPointerUp(nullptr);

    if (onlineModeFlag) {
        lockSpacesAndRemoveLastPlayedCard();
        hideControls();
        if (!isRoundOver()) switchPlayer();
        co_return;
    }
    confirmBtn->getComponent<table::ConfirmBtn>()->OnButtonPress();
}

void Game::hideControls() {
    if (confirmBtn != nullptr) confirmBtn->getComponent<table::ConfirmBtn>()->hide();
    if (undoBtn != nullptr) undoBtn->getComponent<table::UndoBtn>()->hide();
}

// Locks every card on the board, not just the newest one. The placement becomes confirmed only if
// a card has been played.
void Game::lockSpacesAndRemoveLastPlayedCard() {
    for (engine::Node* cell : boardSpaces)
        if (engine::Node* card = cell->getComponent<BoardSpace>()->card)
            card->getComponent<table::DragAndDrop>()->setEnabled(false);
    if (lastPlayedCard != nullptr) {
        removeCardFromPotentialRemaining(lastPlayedCard->name());
        placement = Placement::confirmed;
    }
}

// Once both stacks are empty this also completes the round, scoring included. Calling it again in
// that state would score the round twice, so call it once after each placement.
bool Game::isRoundOver() {
    if (!player1CardList.empty() || !player2CardList.empty()) return false;
    app().log().line("Round Complete!");
    roundComplete();
    return true;
}

void Game::roundComplete() {
    services::analytics(app()).levelComplete(roundNumber);
    // A next-round event that arrived before this round completed here counts for the coming round.
    opponentReady = earlyOpponentReady;
    // Cleared once handed over, so one early event can't also count for the round after next.
    earlyOpponentReady = false;
    inPlay = false;
    // Must come before the game-over check below, which reads the totals this writes to the
    // labels.
    calculateScore();
    // One chord: the game's own when this round has ended the game.
    const bool gameOver = scoreOf(player1Score) >= WINNING_SCORE || scoreOf(player2Score) >= WINNING_SCORE;
    menus::playSound(app(), gameOver ? engine::Sound::gameEnd : engine::Sound::roundEnd);
    engine::setActiveIfPresent(nextRoundBtn, true);
    engine::setActiveIfPresent(scoringSummary, true);
}

// [The placement of the current turn]

void Game::notePlacement(engine::Node* card) {
    lastPlayedCard = card;
    placement = Placement::dropped;
    menus::playSound(app(), engine::Sound::cardPlaced);
}

// True only for the first call after a drop, so a caller can announce each placement once. Later
// calls return false until another card is dropped.
bool Game::announcePlacement() {
    if (placement != Placement::dropped) return false;
    placement = Placement::announced;
    return true;
}

// Only a drop that hasn't been announced can be taken back; an announced or confirmed placement
// keeps its state.
void Game::withdrawPlacement() {
    if (placement == Placement::dropped) placement = Placement::none;
}

std::optional<std::int32_t> Game::cellNumberOf(const engine::Node* cell) const {
    const auto found = std::find(boardSpaces.begin(), boardSpaces.end(), cell);
    if (found == boardSpaces.end()) return std::nullopt;
    return static_cast<std::int32_t>(found - boardSpaces.begin());
}

// A number outside the board gives the same null as an empty cell, so callers such as
// calculateScore need a single check. Negative numbers are rejected before the cast to an unsigned
// index.
engine::Node* Game::cardOnCell(std::int32_t cell) const {
    if (cell < 0 || cell >= static_cast<std::int32_t>(boardSpaces.size())) return nullptr;
    return boardSpaces[static_cast<std::size_t>(cell)]->getComponent<BoardSpace>()->card;
}

}  // namespace match
