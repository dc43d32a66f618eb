// The deal of an online round: the exchange of commitments and secrets that fixes the deck, and what
// this device does with a deck or a secret that breaks it.

#include "engine/App.h"
#include "engine/TextLabel.h"
#include "match/EventHandler.h"
#include "match/Game.h"
#include "menus/OnlineMatchRecord.h"

namespace match {

void Game::commitToTheDeal() {
    EventHandler::SendDealCommitmentEvent(app(), exchange.commit(1, drawDealSecret(app())));
}

std::optional<std::string> Game::takeDealEvent(std::uint8_t code, const net::Member& sender,
                                               const std::vector<std::string>& texts) {
    const std::int32_t player = playerOf(sender);
    const DealVerdict verdict = code == EventHandler::SendDealCommitmentEventCode ? exchange.takeCommitment(player, texts)
                                                                                   : exchange.takeReveal(player, texts);
    switch (verdict.kind) {
        case DealVerdict::Kind::ignored: return verdict.reason;
        case DealVerdict::Kind::refused: refuseDeal(code, sender.number, verdict.reason); break;
        case DealVerdict::Kind::taken: advanceDeal(); break;
    }
    return std::nullopt;
}

void Game::advanceDeal() {
    // The guest answers the host's commitment with its own; its secret is drawn only now, after the host
    // is bound to its own.
    if (!isHost() && exchange.guestToCommit())
        EventHandler::SendDealCommitmentEvent(app(), exchange.commit(2, drawDealSecret(app())));
    if (const auto reveal = exchange.revealDue()) EventHandler::SendDealRevealEvent(app(), *reveal);
    if (const auto deck = exchange.deckDue()) EventHandler::SendDeckEvent(app(), *deck);
}

bool Game::acceptDeck(const std::vector<std::string>& deck, std::int32_t senderId) {
    if (!isOnline()) return true;
    const DealVerdict verdict = exchange.judgeDeck(deck);
    if (verdict.kind == DealVerdict::Kind::refused) {
        refuseDeal(EventHandler::SendDeckEventCode, senderId, verdict.reason);
        return false;
    }
    exchange = DealExchange(exchange.round() + 1);
    return true;
}

void Game::refuseDeal(std::uint8_t code, std::int32_t senderId, const std::string& reason) {
    app().log().warning("Refused game event " + std::to_string(code) + " from sender " + std::to_string(senderId) +
                        ", and with it the deal of round " + std::to_string(exchange.round()) + ": " + reason);
    refusedDeal = true;
    // The match cannot go on fairly: nothing more is dealt, and leaving it costs this player nothing.
    menus::settleOnlineMatch(app());
    setNoticeDue(Notice::waiting, false);
    if (opponentLeftText != nullptr) opponentLeftText->text = "Your opponent's device did not deal fairly. The match stops here.";
    setNoticeDue(Notice::opponentGone, true);
}

}  // namespace match
