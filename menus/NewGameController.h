#pragma once
// NewGameController: the new-game chooser of the menu screen: against the computer, two people on this
// device, or online.
//
// The chooser shapes the local setup panel for the mode (through its GameSetup) before showing it. The
// online choice leaves offline mode here, so the lobby starts from a real connection; the setup panel
// switches offline mode back on whenever it is shown again.

#include "engine/Component.h"

namespace engine {
class Node;
}

namespace menus {

class NewGameController final : public engine::Behaviour<NewGameController> {
public:
    engine::Node* mainMenu = nullptr;
    engine::Node* newGameMenu = nullptr;
    engine::Node* gameSetupMenu = nullptr;        // carries the GameSetup
    engine::Node* gameSetupMenuOnline = nullptr;  // the online lobby

    void singlePlayer();
    void twoPlayer();
    void twoPlayerOnline();
    void back();

protected:
    void onEnable() override;
    void onStart() override;

private:
    void chooseLocal(int numPlayers);
    void setNumberOfPlayers(int numPlayers);
};

}  // namespace menus
