#include "menus/NewGameController.h"

#include "engine/App.h"
#include "engine/Node.h"
#include "menus/GameSetup.h"
#include "net/Multiplayer.h"

namespace menus {

void NewGameController::onEnable() {
    // On before any room exists and never turned off: the lobby's host brings the other device to the
    // game screen through it.
    net::multiplayer(app()).setAutomaticallySyncScreen(true);
}

void NewGameController::onStart() { engine::setActiveIfPresent(newGameMenu, false); }

void NewGameController::setNumberOfPlayers(int numPlayers) {
    if (gameSetupMenu == nullptr) return;
    if (auto* setup = gameSetupMenu->getComponent<GameSetup>()) setup->setNumberOfPlayers(numPlayers);
}

void NewGameController::chooseLocal(int numPlayers) {
    setNumberOfPlayers(numPlayers);
    engine::setActiveIfPresent(newGameMenu, false);
    engine::setActiveIfPresent(gameSetupMenu, true);
}

void NewGameController::singlePlayer() { chooseLocal(1); }

void NewGameController::twoPlayer() { chooseLocal(2); }

void NewGameController::twoPlayerOnline() {
    // Stored now, though the setup panel stays hidden: the game screen reads it in an online game too.
    setNumberOfPlayers(2);
    net::multiplayer(app()).setOfflineMode(false);
    engine::setActiveIfPresent(newGameMenu, false);
    engine::setActiveIfPresent(gameSetupMenuOnline, true);
}

void NewGameController::back() {
    engine::setActiveIfPresent(newGameMenu, false);
    engine::setActiveIfPresent(gameSetupMenu, false);
    engine::setActiveIfPresent(gameSetupMenuOnline, false);
    engine::setActiveIfPresent(mainMenu, true);
}

}  // namespace menus
