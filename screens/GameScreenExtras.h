#pragma once
// The panels of the game screen, built beside the table: the round summary with the hand labels and
// the hand summary; the in-game menu with its dialogs; the waiting and disconnection notices; and the
// computer player.

namespace engine {
class App;
class Node;
class TextLabel;
}  // namespace engine
namespace match {
class Game;
}
namespace menus {
class InGameMenu;
}

namespace screens {

struct RoundPanels {
    engine::Node* scoringSummary = nullptr;
    engine::TextLabel* winnerText = nullptr;
    engine::TextLabel* summaryPlayer1Name = nullptr;
    engine::TextLabel* summaryPlayer2Name = nullptr;
    engine::Node* nextRoundButton = nullptr;
    engine::Node* newGameButton = nullptr;
    engine::Node* handLabels = nullptr;
};

RoundPanels buildRoundPanels(engine::App& app, engine::Node& canvas, match::Game& game);
void buildInGameMenu(engine::Node& canvas, menus::InGameMenu& menu, match::Game& game);
// Puts the computer opponent beside the match controller.
void addComputerPlayer(engine::Node& gameNode);

}  // namespace screens
