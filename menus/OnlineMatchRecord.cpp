/*
 * The whole record is one stored string: non-empty while a match still owes a result, empty once
 * it is settled. Starting a match writes it, and the settling functions empty it. Those that also
 * count a result empty it first, then raise the stored counters through one shared helper.
 */
#include "menus/OnlineMatchRecord.h"

#include "engine/App.h"
#include "menus/PreferenceKeys.h"

namespace menus {

namespace {

std::int32_t increment(engine::PreferenceStore& store, std::string_view key) {
    const std::int32_t value = store.getInt(key) + 1;
    store.setInt(key, value);
    return value;
}

// Both results are finished online games to the statistics, as a game over would count them.
void countFinishedOnlineGame(engine::App& app, bool won) {
    engine::PreferenceStore& store = app.prefs();
    // The count is raised inside the log call's argument, so dropping this line would also stop
    // the counting.
    app.log().line("Total games played: " + std::to_string(increment(store, prefs::totalGameCount)));
    increment(store, prefs::onlineTotalGames);
    // A loss raises only the totals: 2 wins of 3 games become 2 of 4.
    if (won) increment(store, prefs::onlineWins);
}

}  // namespace

void noteOnlineMatchStarted(engine::App& app, const std::string& room) {
    // An empty name would read as settled, so "?" keeps the match open.
    app.prefs().setString(prefs::onlineMatchInProgress, room.empty() ? "?" : room);
}

void settleOnlineMatch(engine::App& app) {
    if (onlineMatchUnsettled(app)) app.prefs().setString(prefs::onlineMatchInProgress, "");
}

bool onlineMatchUnsettled(engine::App& app) {
    return !app.prefs().getString(prefs::onlineMatchInProgress).empty();
}

void settleMatchLostWithItsServer(engine::App& app) {
    const std::string room = app.prefs().getString(prefs::onlineMatchInProgress);
    if (room.empty()) return;
    app.prefs().setString(prefs::onlineMatchInProgress, "");
    app.log().line("The online match in room " + room + " ended with its room server: not counted as lost");
}

// Counts without checking for an open record, so call it once per claim.
void countClaimedWin(engine::App& app) {
    settleOnlineMatch(app);
    app.log().line("Claimed the win of an online match the opponent left");
    countFinishedOnlineGame(app, true);
}

void countLostToClaim(engine::App& app) {
    settleOnlineMatch(app);
    app.log().line("The opponent claimed the win of an online match this device was away from");
    countFinishedOnlineGame(app, false);
}

bool countAbandonedOnlineMatch(engine::App& app) {
    // Copied before the record is emptied, because the log line still needs the name.
    const std::string room = app.prefs().getString(prefs::onlineMatchInProgress);
    if (room.empty()) return false;
    // Settled first: whatever happens next, this match never counts again.
    app.prefs().setString(prefs::onlineMatchInProgress, "");
    app.log().line("The online match in room " + room + " was left unfinished: counted as lost");
    countFinishedOnlineGame(app, false);
    return true;
}

}  // namespace menus
