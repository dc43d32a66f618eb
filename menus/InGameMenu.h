#pragma once
// InGameMenu: the menu of the game screen: restart, back to the menu screen, quit. Online, only the
// host restarts: the other device asks with a restart-request event and waits for the host's answer.
// After the host declines, it hears no more requests for `declinePauseSeconds`, and the device that asked
// cannot ask again meanwhile: its restart button says that the restart was declined. So the other device
// cannot keep the host's dialog up by asking again and again.

#include <optional>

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
    static constexpr double declinePauseSeconds = 30;
    // On the host: a restart was declined here less than `declinePauseSeconds` ago.
    bool refusesRestartRequests() const;
    // On the device that asked: its request was declined less than `declinePauseSeconds` ago.
    bool restartDeclined() const { return declinedAnswerAt.has_value(); }
    // The match cannot be restarted any more (the other player left, or a claim decided it).
    void noMoreRestarts();

    void onLeftRoom() override;
    void onPlayerLeftRoom(const net::Member& member) override;

protected:
    void onEnable() override;
    void onUpdate() override;
    void onDisable() override;

private:
    void showRestartDeclined(bool declined);

    bool restartAsked = false;
    std::optional<double> declinedHereAt;    // the device's real time of the host's last refusal
    std::optional<double> declinedAnswerAt;  // the device's real time at which the refusal reached the asker
};

}  // namespace menus
