#include "menus/NewGameController.h"

#include "engine/App.h"
#include "engine/Node.h"
#include "menus/GameSetup.h"
#include "net/Multiplayer.h"

namespace menus {

namespace {

void show(engine::Node* panel, bool shown) {
    if (panel != nullptr) panel->setActive(shown);
}

}  // namespace

void NewGameController::onEnable() {
    // On before any room exists and never turned off: the lobby's host brings the other device to the
    // game screen through it.
    net::multiplayer(app()).setAutomaticallySyncScreen(true);
}

void NewGameController::onStart() { show(newGameMenu, false); }

void NewGameController::setNumberOfPlayers(int numPlayers) {
    if (gameSetupMenu == nullptr) return;
    if (auto* setup = gameSetupMenu->getComponent<GameSetup>()) setup->setNumberOfPlayers(numPlayers);
}

void NewGameController::chooseLocal(int numPlayers) {
    setNumberOfPlayers(numPlayers);
    show(newGameMenu, false);
    show(gameSetupMenu, true);
}

void NewGameController::singlePlayer() { chooseLocal(1); }

void NewGameController::twoPlayer() { chooseLocal(2); }

void NewGameController::twoPlayerOnline() {
    // Stored now, though the setup panel stays hidden: the game screen reads it in an online game too.
    setNumberOfPlayers(2);
    net::multiplayer(app()).setOfflineMode(false);
    show(newGameMenu, false);
    show(gameSetupMenuOnline, true);
}

void NewGameController::back() {
    show(newGameMenu, false);
    show(gameSetupMenu, false);
    show(gameSetupMenuOnline, false);
    show(mainMenu, true);
}

}  // namespace menus
