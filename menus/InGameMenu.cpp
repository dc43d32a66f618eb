/*
 * Switches the panels of the in-game menu and carries out restarting, leaving and quitting.
 * Offline, a restart simply reloads the screen; online, the host reloads for both devices, while
 * the other device sends a request and waits. A refusal starts a pause on both sides, each timed
 * by its own device's clock: the host ignores new requests and the asker's button is disabled.
 * Leaving a room takes two steps, since the main menu loads only when the room service reports
 * that the room was left.
 */
#include "menus/InGameMenu.h"

#include "engine/App.h"
#include "engine/Button.h"
#include "engine/TextLabel.h"
#include "match/EventHandler.h"
#include "net/Multiplayer.h"

namespace menus {

namespace {
constexpr double hostRestartPauseSeconds = 1.0;
}

void InGameMenu::onEnable() { net::multiplayer(app()).addListener(*this); }

void InGameMenu::onDisable() {
    // Looks the service up without assuming it exists, so disabling the menu works even when the
    // service is already gone.
    if (auto* service = app().findService<net::Multiplayer>()) service->removeListener(*this);
}

// Sets all four panels, so whichever dialog was showing is replaced.
void InGameMenu::OpenMenu() {
    engine::setActiveIfPresent(inGameMenuPanel, true);
    engine::setActiveIfPresent(menuButtons, true);
    engine::setActiveIfPresent(waitingForRestart, false);
    engine::setActiveIfPresent(confirmRestartDialog, false);
}

void InGameMenu::CloseMenu() {
    engine::setActiveIfPresent(inGameMenuPanel, false);
    engine::setActiveIfPresent(menuButtons, false);
    engine::setActiveIfPresent(waitingForRestart, false);
    engine::setActiveIfPresent(confirmRestartDialog, false);
}

void InGameMenu::ShowWaitingForRestartDialog() {
    engine::setActiveIfPresent(inGameMenuPanel, true);
    engine::setActiveIfPresent(menuButtons, false);
    engine::setActiveIfPresent(waitingForRestart, true);
    engine::setActiveIfPresent(confirmRestartDialog, false);
}

// This is the path for a declined request. It clears the pending request, then starts the pause
// that keeps the restart button disabled.
void InGameMenu::CloseWaitingForRestartDialog() {
    restartAsked = false;
    CloseMenu();
    declinedAnswerAt = app().clock().realTime;
    showRestartDeclined(true);
}

void InGameMenu::ShowConfirmRestartDialog() {
    engine::setActiveIfPresent(inGameMenuPanel, true);
    engine::setActiveIfPresent(menuButtons, false);
    engine::setActiveIfPresent(waitingForRestart, false);
    engine::setActiveIfPresent(confirmRestartDialog, true);
}

// Records the time of the refusal, which starts the pause in refusesRestartRequests, and tells the
// other device.
void InGameMenu::CloseConfirmDialog() {
    declinedHereAt = app().clock().realTime;
    match::EventHandler::SendRestartDeniedGameEvent(app());
    engine::setActiveIfPresent(inGameMenuPanel, false);
    engine::setActiveIfPresent(confirmRestartDialog, false);
}

void InGameMenu::RestartGame() {
    net::Multiplayer& service = net::multiplayer(app());
    if (service.offlineMode()) {
        service.loadScreen(app().activeScreenName());
        return;
    }
    if (!service.isHost()) {
        // A second press does nothing while a request is unanswered or the pause after a refusal
        // is running.
        if (restartAsked || restartDeclined()) return;
        restartAsked = true;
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
    // Outside a room no leave report would follow, so the handler is called directly.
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
    noMoreRestarts();
}

// Nothing in this class shows the button again: OpenMenu activates only the group around it.
void InGameMenu::noMoreRestarts() {
    if (menuButtons != nullptr)
        if (engine::Node* restart = menuButtons->findChild("RestartButton")) restart->setActive(false);
}

// A refusal at 100 s blocks requests until just before 130 s. A device that has declined nothing
// refuses nothing.
bool InGameMenu::refusesRestartRequests() const {
    return declinedHereAt && app().clock().realTime - *declinedHereAt < declinePauseSeconds;
}

// restartDeclined only checks whether a time is stored, so clearing it here is what lets this
// device ask again.
void InGameMenu::onUpdate() {
    if (declinedAnswerAt && app().clock().realTime - *declinedAnswerAt >= declinePauseSeconds) {
        declinedAnswerAt.reset();
        showRestartDeclined(false);
    }
}

void InGameMenu::showRestartDeclined(bool declined) {
    engine::Node* restart = menuButtons != nullptr ? menuButtons->findChild("RestartButton") : nullptr;
    if (restart == nullptr) return;
    if (auto* control = restart->getComponent<engine::Button>()) control->interactable = !declined;
    if (engine::Node* caption = restart->findChild("Text"))
        if (auto* text = caption->getComponent<engine::TextLabel>()) text->text = declined ? "Restart declined" : "Restart";
}

}  // namespace menus
