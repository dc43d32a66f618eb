// The notices over the board of an online match, the reports of connections that drop, and the claim of
// the win over a player who went away.
//
// Several notices may be due at once (this device reconnecting while the other player is away, say); each
// dims the whole board, so only the most urgent one shows and the others wait behind it, shown again when
// it goes. The one who stays may claim the win once the other player is gone for good, or has been away for
// a minute: it may still come back until then, and after the claim it learns that the match is lost.

#include "engine/App.h"
#include "engine/Node.h"
#include "engine/TextLabel.h"
#include "match/EventHandler.h"
#include "match/Game.h"
#include "menus/InGameMenu.h"
#include "menus/OnlineMatchRecord.h"
#include "net/Multiplayer.h"
#include "services/Analytics.h"

namespace match {

namespace {
constexpr std::size_t indexOf(Game::Notice notice) { return static_cast<std::size_t>(notice); }
}  // namespace

// [Notices]

void Game::setNoticeDue(Notice notice, bool due) {
    noticesDue[indexOf(notice)] = due;
    const std::optional<Notice> shown = noticeShown();
    const std::array<engine::Node*, noticeCount> panels{waitingPanel,      opponentAwayPanel,     opponentDisconnectedPanel,
                                                         reconnectingPanel, selfDisconnectedPanel, winClaimedPanel};
    for (std::size_t i = 0; i < panels.size(); ++i)
        engine::setActiveIfPresent(panels[i], shown.has_value() && indexOf(*shown) == i);
}

std::optional<Game::Notice> Game::noticeShown() const {
    for (std::size_t i = noticesDue.size(); i-- > 0;)
        if (noticesDue[i]) return static_cast<Notice>(i);
    return std::nullopt;
}

// [Connections]

void Game::onPlayerLeftRoom(const net::Member&) {
    app().log().line("Other player has left room");
    opponentAwaySince.reset();
    setNoticeDue(Notice::opponentAway, false);
    setNoticeDue(Notice::opponentGone, true);
    // Gone for good before the match was decided: the one who stayed may take the win, and owes nothing.
    if (isOnline() && !gameOverTrigged) {
        recordEnd(records::MatchEnd::left, 0, isHost() ? 2 : 1);
        menus::settleOnlineMatch(app());
        offerClaim(true);
    }
}

void Game::onDisconnected(net::DisconnectCause cause) {
    app().log().line(std::string("I've been disconnected: ") + net::causeName(cause));
    setNoticeDue(Notice::reconnecting, false);
    if (cause == net::DisconnectCause::serverGone || cause == net::DisconnectCause::serverRestarted)
        return roomServerEnded(cause);
    setNoticeDue(Notice::connectionLost, true);
}

void Game::roomServerEnded(net::DisconnectCause cause) {
    // The room went with its server: neither player left the match, so neither has lost it.
    menus::settleMatchLostWithItsServer(app());
    if (cause == net::DisconnectCause::serverRestarted) {
        if (selfDisconnectedPanel != nullptr)
            if (engine::Node* message = selfDisconnectedPanel->findDescendant("Message"))
                if (auto* text = message->getComponent<engine::TextLabel>())
                    text->text = "The room server restarted and the match was lost. It does not count as a loss.";
        setNoticeDue(Notice::connectionLost, true);
        return;
    }
    // Gone for good, and the opponent out of reach with it: as if it had left, with the win to claim. A notice
    // that already settled the match (its win claimed) keeps what it says.
    const bool settledThere = claimDecided || (noticesDue[indexOf(Notice::opponentGone)] && !winClaimable);
    onPlayerLeftRoom(net::Member{});
    if (!settledThere && opponentLeftText != nullptr) opponentLeftText->text = "The room server has closed.";
}

void Game::onPlayerAway(const net::Member& member) {
    app().log().line("Other player is away: " + member.textForm());
    // Its moves cannot come until it is back, so the board waits with it; once it has gone for good, it is
    // not away any more.
    if (noticesDue[indexOf(Notice::opponentGone)]) return;
    if (!opponentAwaySince) opponentAwaySince = app().clock().realTime;
    setNoticeDue(Notice::opponentAway, true);
}

void Game::onPlayerReturned(const net::Member& member) {
    app().log().line("Other player is back: " + member.textForm());
    opponentAwaySince.reset();
    setNoticeDue(Notice::opponentAway, false);
    // Back before the claim: the match goes on. A claim already made stands, and the other device hears of it.
    if (!claimDecided && !noticesDue[indexOf(Notice::opponentGone)]) offerClaim(false);
}

void Game::onConnectionInterrupted(net::DisconnectCause cause) {
    app().log().line(std::string("Connection lost, reconnecting: ") + net::causeName(cause));
    // A relay going away takes its rooms with it: a player who gives up on the match now has not left it.
    if (cause == net::DisconnectCause::serverShutdown && isOnline()) menus::settleMatchLostWithItsServer(app());
    setNoticeDue(Notice::reconnecting, true);
}

void Game::onReconnected() {
    app().log().line("Reconnected to the room");
    setNoticeDue(Notice::reconnecting, false);
}

void Game::onUpdate() {
    if (winClaimable || !opponentAwaySince || gameOverTrigged || !isOnline()) return;
    if (app().clock().realTime - *opponentAwaySince >= claimGraceSeconds) offerClaim(true);
}

// [Claims]

void Game::offerClaim(bool offered) {
    winClaimable = offered;
    for (engine::Node* control : claimWinButtons) engine::setActiveIfPresent(control, offered);
}

void Game::claimWin() {
    if (!winClaimable) return;
    offerClaim(false);
    claimDecided = true;
    // The match is decided: a round that still completes here records nothing more.
    gameOverTrigged = true;
    recordEnd(records::MatchEnd::claimed, isHost() ? 1 : 2);
    net::Multiplayer& room = net::multiplayer(app());
    if (room.inRoom()) EventHandler::SendClaimWinEvent(app());
    menus::countClaimedWin(app());
    services::analytics(app()).gameOver();
    if (inGameMenu != nullptr) inGameMenu->noMoreRestarts();
    if (opponentLeftText != nullptr) opponentLeftText->text = "You win: your opponent left the game.";
    opponentAwaySince.reset();
    setNoticeDue(Notice::opponentAway, false);
    setNoticeDue(Notice::opponentGone, true);
}

std::optional<std::string> Game::claimRejectionOf(const net::EventPayload& content, std::int32_t senderId,
                                                  const net::Member* sender) const {
    if (!std::holds_alternative<std::monostate>(content)) return "this event carries no payload";
    if (!isOnline()) return "nobody claims the win of a local game";
    if (sender != nullptr ? sender->isLocal : senderId != opponentMember)
        return "the sender is not the other player of this match";
    if (gameOverTrigged) return "the match is already decided here";
    return std::nullopt;
}

void Game::loseToClaim() {
    claimDecided = true;
    gameOverTrigged = true;
    recordEnd(records::MatchEnd::claimed, isHost() ? 2 : 1);
    offerClaim(false);
    menus::countLostToClaim(app());
    services::analytics(app()).gameOver();
    if (inGameMenu != nullptr) inGameMenu->noMoreRestarts();
    setNoticeDue(Notice::winClaimed, true);
}

}  // namespace match
