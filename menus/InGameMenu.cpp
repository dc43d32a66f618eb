#include "menus/InGameMenu.h"

#include "engine/App.h"
#include "match/EventHandler.h"
#include "net/Multiplayer.h"

namespace menus {

namespace {
constexpr double hostRestartPauseSeconds = 1.0;
}

void InGameMenu::onEnable() { net::multiplayer(app()).addListener(*this); }

void InGameMenu::onDisable() {
    if (auto* service = app().findService<net::Multiplayer>()) service->removeListener(*this);
}

void InGameMenu::show(engine::Node* panel, bool visible) {
    if (panel != nullptr) panel->setActive(visible);
}

void InGameMenu::OpenMenu() {
    show(inGameMenuPanel, true);
    show(menuButtons, true);
    show(waitingForRestart, false);
    show(confirmRestartDialog, false);
}

void InGameMenu::CloseMenu() {
    show(inGameMenuPanel, false);
    show(menuButtons, false);
    show(waitingForRestart, false);
    show(confirmRestartDialog, false);
}

void InGameMenu::ShowWaitingForRestartDialog() {
    show(inGameMenuPanel, true);
    show(menuButtons, false);
    show(waitingForRestart, true);
    show(confirmRestartDialog, false);
}

void InGameMenu::CloseWaitingForRestartDialog() { CloseMenu(); }

void InGameMenu::ShowConfirmRestartDialog() {
    show(inGameMenuPanel, true);
    show(menuButtons, false);
    show(waitingForRestart, false);
    show(confirmRestartDialog, true);
}

void InGameMenu::CloseConfirmDialog() {
    match::EventHandler::SendRestartDeniedGameEvent(app());
    show(inGameMenuPanel, false);
    show(confirmRestartDialog, false);
}

void InGameMenu::RestartGame() {
    net::Multiplayer& service = net::multiplayer(app());
    if (service.offlineMode()) {
        service.loadScreen(app().activeScreenName());
        return;
    }
    if (!service.isHost()) {
        ShowWaitingForRestartDialog();
        match::EventHandler::SendRequestRestartGameEvent(app());
        return;
    }
    // Through an empty screen and back, so the device that follows the host's loads starts afresh too.
    service.loadScreen("Empty");
    app().sleepRealSeconds(hostRestartPauseSeconds);
    service.loadScreen(app().activeScreenName());
}

void InGameMenu::MainMenu() {
    net::Multiplayer& service = net::multiplayer(app());
    if (!service.inRoom()) {
        onLeftRoom();
        return;
    }
    service.leaveRoom(true);
}

void InGameMenu::exitGame() {
    net::multiplayer(app()).leaveRoom(true);
    app().quit();
}

void InGameMenu::onLeftRoom() {
    app().log().line("Leave room event called");
    net::multiplayer(app()).loadScreen("MainMenu");
}

void InGameMenu::onPlayerLeftRoom(const net::Member&) {
    app().log().line("Other player has left room");
    if (menuButtons != nullptr)
        if (engine::Node* restart = menuButtons->findChild("RestartButton")) restart->setActive(false);
}

}  // namespace menus
