/*
 * Turns each game event into one raiseEvent call on the device's room service, pairing its code
 * with the payload type and receivers that belong to it. All sends pass through one helper, and
 * nothing is checked here: the receiving side judges what arrives.
 */
#include "match/EventHandler.h"

#include "engine/App.h"
#include "net/Multiplayer.h"

namespace match {
namespace {

// In a local game the event is handled inside this call, so a caller must have its own state in
// order before it sends.
void send(engine::App& app, const char* logLine, std::uint8_t code, net::EventPayload content, net::Receivers to) {
    app.log().line(logLine);
    net::multiplayer(app).raiseEvent(code, std::move(content), to);
}

}  // namespace

// The sender is among the receivers because it too deals only when the event arrives.
void EventHandler::SendDeckEvent(engine::App& app, const std::vector<std::string>& deck) {
    send(app, "Sending deck event", SendDeckEventCode, deck, net::Receivers::all);
}

void EventHandler::SendDealerEvent(engine::App& app, std::int32_t dealer) {
    send(app, "Sending dealer event", SendDealerEventCode, dealer, net::Receivers::all);
}

// Only the cell travels; who played there is told by the event's sender.
void EventHandler::SendSwitchPlayerEvent(engine::App& app, std::int32_t space) {
    send(app, "Sending switch player event", SendSwitchPlayerEventCode, space, net::Receivers::all);
}

void EventHandler::SendRequestRestartGameEvent(engine::App& app) {
    send(app, "Sending restart game event", SendRequestRestartGameEventCode, std::monostate{}, net::Receivers::host);
}

void EventHandler::SendRestartDeniedGameEvent(engine::App& app) {
    send(app, "Sending restart game denied event", SendRestartDeniedGameEventCode, std::monostate{},
         net::Receivers::others);
}

void EventHandler::SendNextRoundEvent(engine::App& app) {
    send(app, "Sending start next round event", SendNextRoundEventCode, std::monostate{}, net::Receivers::others);
}

// The sender needs its own commitment back, since DealExchange files it on arrival and not when it
// is made.
void EventHandler::SendDealCommitmentEvent(engine::App& app, const std::vector<std::string>& commitment) {
    send(app, "Sending deal commitment event", SendDealCommitmentEventCode, commitment, net::Receivers::all);
}

void EventHandler::SendDealRevealEvent(engine::App& app, const std::vector<std::string>& reveal) {
    send(app, "Sending deal reveal event", SendDealRevealEventCode, reveal, net::Receivers::all);
}

void EventHandler::SendClaimWinEvent(engine::App& app) {
    send(app, "Sending claim win event", SendClaimWinEventCode, std::monostate{}, net::Receivers::others);
}

}  // namespace match
