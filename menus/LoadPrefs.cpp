#include "menus/LoadPrefs.h"

#include <string>

#include "engine/App.h"
#include "engine/TextLabel.h"
#include "menus/PreferenceKeys.h"
#include "net/Multiplayer.h"

namespace menus {

namespace {

void setText(engine::TextLabel* label, const std::string& text) {
    if (label != nullptr) label->text = text;
}

// The first other member of the room is the opponent. A room that holds nobody else (the opponent left
// while the screen was loading) gives no name, and the seat's default name stands in; the match that
// follows shows the opponent's departure on its own.
std::string opponentNickname(const net::Multiplayer& room) {
    const std::vector<net::Member> others = room.otherMembers();
    return others.empty() ? std::string() : others.front().nickname;
}

}  // namespace

std::string defaultPlayerName(std::int32_t player) { return "Player " + std::to_string(player == 2 ? 2 : 1); }

std::string shownPlayerName(const std::string& name, std::int32_t player) {
    return name.find_first_not_of(" \t") == std::string::npos ? defaultPlayerName(player) : name;
}

void LoadPrefs::onStart() {
    const net::Multiplayer& room = net::multiplayer(app());
    std::string player1;
    std::string player2;
    if (room.offlineMode()) {
        const engine::PreferenceStore& store = app().prefs();
        player1 = store.getString(prefs::player1Name);
        player2 = store.getInt(prefs::numPlayers, 0) == 2 ? store.getString(prefs::player2Name)
                                                          : std::string(computerPlayerName);
    } else if (room.isHost()) {
        app().log().line("Loading player names");
        app().log().line("Loading player names 1: " + room.nickname());
        player1 = room.nickname();
        player2 = opponentNickname(room);
    } else {
        app().log().line("Loading player names");
        app().log().line("Loading player names 2");
        player1 = opponentNickname(room);
        player2 = room.nickname();
    }
    player1 = shownPlayerName(player1, 1);
    player2 = shownPlayerName(player2, 2);
    setText(player1Text, player1);
    setText(scoringSummaryPlayer1Text, player1);
    setText(player2Text, player2);
    setText(scoringSummaryPlayer2Text, player2);
}

}  // namespace menus
