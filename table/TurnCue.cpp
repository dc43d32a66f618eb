/*
 * Each frame both components read the match again, so nothing has to tell them that the turn has
 * changed. TurnCue works out the mover anew and remembers nothing of the turn itself. LastCardMark
 * stores the marked cell, since the mark must stay put while the next card is dropped but not
 * confirmed.
 */
#include "table/TurnCue.h"

#include <string_view>

#include "engine/App.h"
#include "engine/TextLabel.h"
#include "match/Game.h"
#include "menus/LoadPrefs.h"
#include "net/Multiplayer.h"
#include "table/FocusFrame.h"

namespace table {

namespace {

constexpr std::string_view turnSuffix = "'s turn";

// Skips the write when x and y are already right, and keeps the node's z.
void placeAt(engine::Node* node, engine::Vec2 at) {
    if (node == nullptr) return;
    const engine::Vec3 now = node->localPosition();
    if (now.x != at.x || now.y != at.y) node->setLocalPosition({at.x, at.y, now.z});
}

}  // namespace

void TurnCue::onStart() {
    if (game == nullptr) game = app().findFirstActive<match::Game>();
}

std::int32_t TurnCue::playerToMove() const {
    if (game == nullptr || !game->roundInPlay() || game->dealInProgress()) return 0;
    const std::int32_t player = game->currentPlayer;
    return player == 1 || player == 2 ? player : 0;
}

std::string TurnCue::cueFor(std::int32_t player) const {
    const net::Multiplayer& room = net::multiplayer(app());
    const bool computer = game != nullptr && (player == 1 ? game->player1Computer : game->player2Computer);
    const bool otherComputer = game != nullptr && (player == 1 ? game->player2Computer : game->player1Computer);
    // "Your turn" only where one person sits at this device and this is their seat.
    const bool own = room.offlineMode() ? !computer && otherComputer : (player == 1) == room.isHost();
    // Online, the host holds seat 1 and the other device seat 2: on the latter, player 2 gives
    // false == false, so the turn is its own. Offline, a game of two people has no computer seat,
    // so both get their names.
    if (own) return "Your turn";
    const engine::TextLabel* name = names[static_cast<std::size_t>(player - 1)];
    const std::string text = name != nullptr ? name->text : std::string();
    return (text.empty() ? menus::defaultPlayerName(player) : text) + std::string(turnSuffix);
}

void TurnCue::onUpdate() {
    const std::int32_t mover = playerToMove();
    for (std::int32_t player = 1; player <= 2; ++player) {
        engine::TextLabel* cue = cues[static_cast<std::size_t>(player - 1)];
        if (cue == nullptr) continue;
        const bool shown = mover == player;
        if (shown) {
            cue->text = cueFor(player);
            // A name too long for the band is shortened, and the words after it kept.
            cue->fitKeptEnd = cue->text.ends_with(turnSuffix) ? turnSuffix.size() : 0;
        }
        if (cue->node().activeSelf() != shown) cue->node().setActive(shown);
    }
    // Tests currentPlayer and not mover, so the two controls go to the right band even while no
    // cue is shown, and seat below is 0 or 1.
    if (game == nullptr || (game->currentPlayer != 1 && game->currentPlayer != 2)) return;
    const auto seat = static_cast<std::size_t>(game->currentPlayer - 1);
    placeAt(game->confirmBtn, confirmAt[seat]);
    placeAt(game->undoBtn, undoAt[seat]);
}

void LastCardMark::onStart() {
    if (game == nullptr) game = app().findFirstActive<match::Game>();
}

void LastCardMark::onUpdate() {
    if (game == nullptr || frame == nullptr) return;
    if (game->lastPlayedCard == nullptr || !game->roundInPlay()) {
        marked.reset();
    } else if (!game->placementOpen()) {
        // A card that is on no cell leaves the earlier mark in place.
        if (const auto cell = game->cellNumberOf(game->lastPlayedCard->parent())) marked = cell;
    }
    if (!marked) {
        if (frame->node().activeSelf()) frame->hide();
        return;
    }
    const engine::Node* cell = game->boardSpaces[static_cast<std::size_t>(*marked)];
    // surround is skipped while the ring is already shown on this cell.
    if (frame->target() != cell || !frame->node().activeSelf()) frame->surround(*cell);
}

}  // namespace table
