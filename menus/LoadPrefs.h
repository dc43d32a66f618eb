#pragma once
// LoadPrefs: puts the players' names on the game screen, beside the scores and in the round summary.
//
// It fills its labels once, when the game screen starts (a restart loads the screen again, so a new match
// reads the names afresh). A local game takes the names from the preference store; an online game takes
// them from the room, so both devices show the host as player 1 and the joining device as player 2.

#include <string_view>

#include "engine/Component.h"

namespace engine {
class TextLabel;
}  // namespace engine

namespace menus {

inline constexpr std::string_view computerPlayerName = "Computer";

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
