#pragma once
// The record of an online match in progress, and the results of online matches that end without their
// last round: a win claimed by the player who stayed, a loss for the player who left (counted when it comes
// back to hear of the claim, or else when it reaches the menu).
//
// The record is written when an online match starts on the game screen and settled when the match is
// decided here: its game over, a claim of the win by either player, or the opponent leaving for good (then
// nothing is owed).
// A record still unsettled when the menu screen starts (at the game's start, or back from a match) means
// this device left the match, on purpose or by a connection that never came back: that counts once as a
// lost online game, and the record is settled. A device that drops and rejoins keeps its record, and its
// game over settles it, so a match that went on after a drop never counts as lost too. A match whose room
// went with its room server (it closed, or restarted without its rooms) is nobody's loss: it is settled
// without a result.

#include <string>

namespace engine {
class App;
}

namespace menus {

void noteOnlineMatchStarted(engine::App& app, const std::string& room);
void settleOnlineMatch(engine::App& app);
bool onlineMatchUnsettled(engine::App& app);

// The room server ended and the room with it: the match is settled and counts neither way.
void settleMatchLostWithItsServer(engine::App& app);

// A win claimed over an opponent who left: a finished online game, won.
void countClaimedWin(engine::App& app);
// The other side of it, on the device that came back to find the win claimed: a finished online game, lost.
void countLostToClaim(engine::App& app);

// At the menu screen's start: a match left unsettled counts as a lost online game. True when it counted one.
bool countAbandonedOnlineMatch(engine::App& app);

}  // namespace menus
