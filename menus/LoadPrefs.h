#pragma once
// LoadPrefs: puts the players' names on the game screen, beside the scores and in the round summary.
//
// It fills its labels once, when the game screen starts (a restart loads the screen again, so a new match
// reads the names afresh). A local game takes the names from the preference store; an online game takes
// them from the room, so both devices show the host as player 1 and the joining device as player 2.
//
// A name that is empty or only blanks (typed so, or an opponent who left before the screen loaded) shows
// as the seat's default name, "Player 1" or "Player 2", so no label is blank and no win reads " wins!".

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/Component.h"

namespace engine {
class TextLabel;
}  // namespace engine

namespace menus {

inline constexpr std::string_view computerPlayerName = "Computer";

// "Player 1" or "Player 2".
std::string defaultPlayerName(std::int32_t player);
// The name to show for a player: `name`, or the default name when it holds nothing but blanks.
std::string shownPlayerName(const std::string& name, std::int32_t player);

class LoadPrefs : public engine::Behaviour<LoadPrefs> {
public:
    engine::TextLabel* player1Text = nullptr;
    engine::TextLabel* player2Text = nullptr;
    engine::TextLabel* scoringSummaryPlayer1Text = nullptr;
    engine::TextLabel* scoringSummaryPlayer2Text = nullptr;

protected:
    void onStart() override;
};

}  // namespace menus
