#pragma once
// InGameMenu: the menu of the game screen: restart, back to the menu screen, quit. Online, only the
// host restarts: the other device asks with a restart-request event and waits for the host's answer.

#include "engine/Component.h"
#include "net/RoomListener.h"

namespace engine {
class Node;
}

namespace menus {

class InGameMenu final : public engine::Behaviour<InGameMenu>, public net::RoomListener {
public:
    engine::Node* inGameMenuPanel = nullptr;
    engine::Node* menuButtons = nullptr;  // holds the child "RestartButton"
    engine::Node* waitingForRestart = nullptr;
    engine::Node* confirmRestartDialog = nullptr;

    void OpenMenu();
    void CloseMenu();
    void ShowWaitingForRestartDialog();
    void CloseWaitingForRestartDialog();
    void ShowConfirmRestartDialog();
    void CloseConfirmDialog();
    void RestartGame();
    void MainMenu();
    void exitGame();
    // This device asked the host for a restart and has had no answer yet.
    bool awaitingRestartAnswer() const { return restartAsked; }
    // The match cannot be restarted any more (the other player left, or a claim decided it).
    void noMoreRestarts();

    void onLeftRoom() override;
    void onPlayerLeftRoom(const net::Member& member) override;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    bool restartAsked = false;
};

}  // namespace menus
