// The arriving side of the game event protocol: checking each event, then acting on it.

#include <set>

#include "cards/CardCode.h"
#include "engine/App.h"
#include "engine/Node.h"
#include "engine/TextLabel.h"
#include "match/BoardSpace.h"
#include "match/EventHandler.h"
#include "match/Game.h"
#include "menus/InGameMenu.h"
#include "net/Multiplayer.h"
#include "table/ConfirmBtn.h"
#include "table/UndoBtn.h"

namespace match {

namespace {

// Size and distinctness are checked together: 52 entries with one code twice fail at the second
// insert, whose `.second` is false. The set holds views into the deck's own strings, so it must
// not outlive `deck`.
bool isValidDeck(const std::vector<std::string>& deck) {
    if (deck.size() != static_cast<std::size_t>(cards::CARD_COUNT)) return false;
    std::set<std::string_view> seen;
    for (const std::string& code : deck)
        if (!cards::isCardCode(code) || !seen.insert(code).second) return false;
    return true;
}

// Gives a null pointer when the payload holds another type, where std::get would throw. The
// pointer looks into `content` and is good only as long as that is.
template <class T>
const T* payloadAs(const net::EventPayload& content) {
    return std::get_if<T>(&content);
}

}  // namespace

void Game::onEvent(std::uint8_t code, const net::EventPayload& content, int senderId, const net::Member* sender) {
    ProcessOnEvent(code, content, senderId, sender);
}

// Judges an event against the match as it stands and changes nothing; the first failing check
// gives the reason. actOnEvent relies on a pass here: it then reads the payload with std::get and
// dereferences the sender without checking again. A new event code therefore needs its payload
// type checked here first. Claims of the win do not come this way; claimRejectionOf judges them.
std::optional<std::string> Game::rejectionOf(std::uint8_t code, const net::EventPayload& content,
                                              const net::Member* sender) const {
    if (sender == nullptr) return "the sender is no member of this room";
    // In a local game both players sit at this device, and its own events are the only ones there are.
    const bool local = !isOnline();
    switch (code) {
        case EventHandler::SendDeckEventCode: {
            const auto* deck = payloadAs<std::vector<std::string>>(content);
            if (deck == nullptr || !isValidDeck(*deck)) return "the payload is not 52 distinct card codes";
            if (!local && playerOf(*sender) != 1) return "only the host deals";
            if (dealing) return "a deal is already under way";
            // The next round's deck may come before this round completes here, but never before the
            // host has seen all of this round's placements.
            if (inPlay && placementsHandled < 2 * 12) return "the round in play is not finished";
            // A fresh shuffle each round: the same 52 codes in the same order again are a replay.
            if (*deck == dealtDeck) return "the deck of the last deal, again";
            if (!local) {
                if (refusedDeal) return "the match stopped at a refused deal";
                // Out of turn it is ignored; in turn but not the shuffle of both secrets, actOnEvent refuses it.
                const DealVerdict verdict = exchange.judgeDeck(*deck);
                // Only `ignored` ends here. A `refused` verdict must pass, because acceptDeck
                // judges the same deck again and is the one that stops the match with a notice;
                // returning it as a reason would merely log it.
                if (verdict.kind == DealVerdict::Kind::ignored) return verdict.reason;
            }
            return std::nullopt;
        }
        case EventHandler::SendDealerEventCode: {
            const auto* who = payloadAs<std::int32_t>(content);
            if (who == nullptr || (*who != 1 && *who != 2)) return "the payload is not a dealer 1 or 2";
            if (!local && playerOf(*sender) != 1) return "only the host chooses the dealer";
            // The next round's dealer may come while this round's last card still travels here, but
            // never during a deal or while placements of the round are still to come.
            if (dealing) return "a deal is already under way";
            // 24 is twelve placements for each of the two players. The count rises as soon as a
            // placement is acted on, so the 24th opens the way for the next dealer even while
            // `inPlay` is still true.
            if (inPlay && placementsHandled < 2 * 12) return "the round in play is not finished";
            // The deal alternates: after a round dealt by player 1 only a 2 is accepted. The
            // comparison is with `roundDealer`, not `dealer`, since `dealer` is overwritten as
            // soon as the next round's event is acted on. Before the first round it is 0 and
            // either player may deal.
            if (roundDealer != 0 && *who == roundDealer) return "the dealer does not change from the last round";
            return std::nullopt;
        }
        case EventHandler::SendSwitchPlayerEventCode: {
            const auto* cell = payloadAs<std::int32_t>(content);
            if (cell == nullptr || *cell < 0 || *cell >= boardSize) return "the payload is not a cell number 0 to 24";
            // An online placement of the other device that comes during the deal does not get this
            // far, as ProcessOnEvent holds it back. What meets `dealing` here is refused, not kept
            // for later.
            if (!inPlay || dealing) return "no round is being played";
            // `stackOf` takes every number but 1 for player 2, so a `currentPlayer` still at 0
            // would quietly use player 2's stack further down.
            if (currentPlayer != 1 && currentPlayer != 2) return "no player is to move";
            const std::int32_t sendersPlayer = playerOf(*sender);
            // In a local game one device sends for both players, so the sender says nothing about
            // whose turn it is and the check is left out.
            if (!local && sendersPlayer != currentPlayer) return "the sender's player is not the one to move";
            engine::Node* onCell = cardOnCell(*cell);
            // Two kinds of placement part here: one whose card already lies on the board, and one
            // whose card this device has yet to move from the mover's stack. handleSwitchPlayer
            // makes the same split in `laidHere`; the two conditions must stay alike, since each
            // path there depends on the checks made for it here.
            if (local || (sender->isLocal && !replayingOwnMoves)) {
                if (placement != Placement::announced && placement != Placement::dropped)
                    return "this device has no placement to confirm";
                // The cell named must be the one the card lies on: with the card dropped on cell
                // 7, an event for cell 8 finds that cell empty, or holding an older card, and is
                // refused.
                if (onCell == nullptr || onCell != lastPlayedCard)
                    return "the cell does not hold this device's unconfirmed placement";
            } else {
                // Its placement is still being shown here: the card moves once, and the turn passes once.
                if (cardInMotion()) return "the other player's card is still moving";
                if (onCell != nullptr) return "the cell is not empty";
                // handleSwitchPlayer takes `back()` of this stack without looking, which is
                // undefined on an empty vector. Online the sender's player equals `currentPlayer`
                // by now, so this is the same stack.
                if (stackOf(currentPlayer).empty()) return "the player to move has no card left";
            }
            return std::nullopt;
        }
        case EventHandler::SendRequestRestartGameEventCode:
            if (!std::holds_alternative<std::monostate>(content)) return "this event carries no payload";
            if (!local && !isHost()) return "only the host is asked for a restart";
            if (!local && sender->isLocal) return "this device's own restart request";
            if (inGameMenu != nullptr && inGameMenu->refusesRestartRequests())
                return "a restart was declined here a moment ago";
            return std::nullopt;
        case EventHandler::SendRestartDeniedGameEventCode:
            if (!std::holds_alternative<std::monostate>(content)) return "this event carries no payload";
            if (!local && playerOf(*sender) != 1) return "only the host refuses a restart";
            if (!local && sender->isLocal) return "this device's own restart refusal";
            // Without a menu no request can be waiting, so a missing menu counts as a refusal
            // rather than a pass.
            if (inGameMenu == nullptr || !inGameMenu->awaitingRestartAnswer())
                return "no restart request of this device is waiting for an answer";
            return std::nullopt;
        case EventHandler::SendNextRoundEventCode:
            if (!std::holds_alternative<std::monostate>(content)) return "this event carries no payload";
            // It goes to the other device: handed back to its sender it is no sign of the opponent.
            if (!local && sender->isLocal) return "this device's own next-round event";
            return std::nullopt;
        case EventHandler::SendDealCommitmentEventCode:
        case EventHandler::SendDealRevealEventCode:
            if (payloadAs<std::vector<std::string>>(content) == nullptr) return "the payload is not a list of texts";
            if (local) return "a local game deals without an exchange";
            if (refusedDeal) return "the match stopped at a refused deal";
            return std::nullopt;  // the exchange judges the rest
        default:
            return std::nullopt;  // the room service's own codes: ignored below
    }
}

// Only the form of the event is checked at this point. Whose turn it is and whether the cell is
// free depend on the finished deal, so rejectionOf decides that when the held event is handled. A
// malformed placement returns false and goes straight on to be refused.
bool Game::waitsForTheDeal(std::uint8_t code, const net::EventPayload& content, const net::Member* sender) const {
    if (code != EventHandler::SendSwitchPlayerEventCode || !dealing || !isOnline()) return false;
    // What is wrong whenever it comes is refused at once.
    const auto* cell = payloadAs<std::int32_t>(content);
    return sender != nullptr && (!sender->isLocal || replayingOwnMoves) && cell != nullptr && *cell >= 0 &&
           *cell < boardSize;
}

// Entry for each arriving event: drop what has no sender or is no game event, hold a placement
// that came too early, and pass the rest to actOnEvent to be judged and carried out.
void Game::ProcessOnEvent(std::uint8_t eventCode, const net::EventPayload& content, std::int32_t senderId,
                          const net::Member* sender) {
    engine::Log& log = app().log();
    log.line("Received event in Game!");
    if (senderId == net::noSender) return;
    log.line("sender: " + std::to_string(senderId));

    // The range test works because the codes run without a gap from 1 to 9. A code added after the
    // claim must also raise the upper bound here, or its events vanish without a warning.
    if (eventCode < EventHandler::SendDeckEventCode || eventCode > EventHandler::SendClaimWinEventCode) return;
    if (waitsForTheDeal(eventCode, content, sender)) {
        // Bounds what a peer can make this device store: with eight events waiting, the ninth is
        // logged and dropped.
        if (heldEvents.size() >= maxHeldEvents) {
            log.warning("Ignored game event " + std::to_string(eventCode) + " from sender " + std::to_string(senderId) +
                        ": too many events are waiting for the deal");
            return;
        }
        log.line("Holding game event " + std::to_string(eventCode) + " from sender " + std::to_string(senderId) +
                 " until the deal is done");
        // The member is copied because the pointer may not stay good until the deal is done.
        // waitsForTheDeal has already ruled out a null sender.
        heldEvents.push_back(HeldEvent{eventCode, content, senderId, *sender});
        return;
    }
    actOnEvent(eventCode, content, senderId, sender);
}

// Call this only once `dealing` is false; before that rejectionOf would refuse each placement and
// it would be lost.
void Game::handleHeldEvents() {
    // The list is emptied before anything is acted on, so an event held in the meantime joins a
    // fresh list and cannot disturb the loop. The clear() is needed because a moved-from vector
    // has no promised content.
    std::vector<HeldEvent> waiting = std::move(heldEvents);
    heldEvents.clear();
    for (const HeldEvent& event : waiting) {
        app().log().line("Handling held game event " + std::to_string(event.code) + " from sender " +
                         std::to_string(event.senderId));
        // Straight to actOnEvent, past the test for holding, but still through the full check: a
        // placement that does not fit the dealt round is ignored like any other.
        actOnEvent(event.code, event.content, event.senderId, &event.sender);
    }
}

// Judges first, then acts, for fresh and held events alike. Only a claim may reach the switch with
// a null sender, and its case does not use it.
void Game::actOnEvent(std::uint8_t eventCode, const net::EventPayload& content, std::int32_t senderId,
                      const net::Member* sender) {
    engine::Log& log = app().log();
    const auto ignore = [&](const std::string& reason) {
        log.warning("Ignored game event " + std::to_string(eventCode) + " from sender " + std::to_string(senderId) +
                    ": " + reason);
    };
    // A claim may come from a player who has left since (it claimed, then went); and once a claim has
    // decided the match, nothing of the other device moves it on.
    const auto reason = eventCode == EventHandler::SendClaimWinEventCode ? claimRejectionOf(content, senderId, sender)
                        : claimDecided ? std::optional<std::string>("the match was decided by a claim of the win")
                                       : rejectionOf(eventCode, content, sender);
    if (reason) return ignore(*reason);

    switch (eventCode) {
        case EventHandler::SendDeckEventCode:
            log.line("Received deck event");
            // Must run once for each deck and before the deck is stored: online, a success
            // replaces the exchange with that of the next round, and a refusal leaves `dealtDeck`
            // as it was.
            if (!acceptDeck(std::get<std::vector<std::string>>(content), senderId)) break;
            // Stored before the deal starts, so the same deck arriving again is recognised as a
            // repeat.
            dealtDeck = std::get<std::vector<std::string>>(content);
            startTask(Deal(dealtDeck));
            break;
        case EventHandler::SendDealerEventCode:
            dealer = std::get<std::int32_t>(content);
            log.line("Received dealer event");
            // The player who did not deal moves first: dealer 1 gives `currentPlayer` 2, dealer 2
            // gives 1.
            currentPlayer = dealer == 1 ? 2 : 1;
            if (player1Dealer != nullptr) player1Dealer->node().setActive(dealer == 1);
            if (player2Dealer != nullptr) player2Dealer->node().setActive(dealer != 1);
            break;
        case EventHandler::SendSwitchPlayerEventCode:
            log.line("Received switch player event");
            handleSwitchPlayer(std::get<std::int32_t>(content), *sender);
            break;
        case EventHandler::SendRequestRestartGameEventCode:
            log.line("Received restart game request event");
            if (inGameMenu != nullptr) inGameMenu->ShowConfirmRestartDialog();
            break;
        case EventHandler::SendRestartDeniedGameEventCode:
            log.line("Received restart denied event");
            if (inGameMenu != nullptr) inGameMenu->CloseWaitingForRestartDialog();
            break;
        case EventHandler::SendNextRoundEventCode:
            log.line("Received opponent ready event");
            opponentReady = true;
            if (inPlay) earlyOpponentReady = true;  // sent for the round after the one still in play here
            break;
        case EventHandler::SendDealCommitmentEventCode:
        case EventHandler::SendDealRevealEventCode:
            log.line(eventCode == EventHandler::SendDealCommitmentEventCode ? "Received deal commitment event"
                                                                            : "Received deal reveal event");
            // The exchange may still find the event out of place, and that is logged like any
            // other ignored event. A secret or commitment it refuses gives no reason back, as
            // refuseDeal has by then logged it and stopped the match.
            if (const auto reason = takeDealEvent(eventCode, *sender, std::get<std::vector<std::string>>(content)))
                ignore(*reason);
            break;
        case EventHandler::SendClaimWinEventCode:
            log.line("Received claim win event");
            loseToClaim();
            break;
        default: break;
    }
}

void Game::handleSwitchPlayer(std::int32_t cell, const net::Member& sender) {
    // Counted before anything else, since the checks for the next deck and dealer read this
    // number.
    ++placementsHandled;
    hideControls();
    const bool laidHere = !isOnline() || (sender.isLocal && !replayingOwnMoves);
    // In a local game the sender is the same for both players, so the mover is the player to move;
    // it has to be read before switchPlayer changes that.
    const std::int32_t mover = isOnline() ? playerOf(sender) : currentPlayer;
    const std::vector<engine::Node*>& moverStack = stackOf(mover);
    // Recorded before the board or stack changes below. A card laid here is `lastPlayedCard`;
    // otherwise it is the top of the mover's stack, the very card the task at the end will move.
    recordPlacement(mover, laidHere ? lastPlayedCard : moverStack.empty() ? nullptr : moverStack.back(), cell);
    if (isRoundOver()) return;
    if (laidHere) {
        lockSpacesAndRemoveLastPlayedCard();
        switchPlayer();
        return;
    }
    // The turn is not passed on this path by switchPlayer here, as the card has still to travel.
    // The stack cannot be empty: rejectionOf checked it just before.
    startTask(moveCardToSpace(stackOf(playerOf(sender)).back(), cell, true));
}

}  // namespace match
