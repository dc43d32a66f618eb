#pragma once
// MainMenuController: the menu screen's panels and its statistics screen.
//
// The menu screen shows one panel in place of another. This controller owns the main menu's buttons,
// the how-to-play panel and the statistics screen with its reset; the new-game chooser and the local
// setup have controllers of their own. Any panel or label left unset is skipped, so a trimmed-down
// screen (or a test) wires only what it has.

#include <cstdint>
#include <string>

#include "engine/Component.h"

namespace engine {
class Node;
class TextLabel;
}  // namespace engine

namespace menus {

class MainMenuController : public engine::Behaviour<MainMenuController> {
public:
    // = true // false for the rules and statistics that a house banner opens over another screen: the
    // controller then only opens and closes its panels, and leaves the menu screen's start alone.
    bool menuScreen = true;

    // [Panels]
    engine::Node* mainMenu = nullptr;
    engine::Node* newGameMenu = nullptr;
    engine::Node* gameSetupMenu = nullptr;
    engine::Node* howToPlayScreen = nullptr;
    engine::Node* statsScreen = nullptr;
    engine::Node* statsResetConfirmPanel = nullptr;

    // [Statistics labels] one row each for the total, easy, normal, hard, expert and online games
    engine::TextLabel* totalWinsText = nullptr;
    engine::TextLabel* totalTotalText = nullptr;
    engine::TextLabel* totalPercentText = nullptr;
    engine::TextLabel* totalBestScoreText = nullptr;
    engine::TextLabel* easyWinsText = nullptr;
    engine::TextLabel* easyTotalText = nullptr;
    engine::TextLabel* easyPercentText = nullptr;
    engine::TextLabel* easyBestScoreText = nullptr;
    engine::TextLabel* normalWinsText = nullptr;
    engine::TextLabel* normalTotalText = nullptr;
    engine::TextLabel* normalPercentText = nullptr;
    engine::TextLabel* normalBestScoreText = nullptr;
    engine::TextLabel* hardWinsText = nullptr;
    engine::TextLabel* hardTotalText = nullptr;
    engine::TextLabel* hardPercentText = nullptr;
    engine::TextLabel* hardBestScoreText = nullptr;
    engine::TextLabel* expertWinsText = nullptr;
    engine::TextLabel* expertTotalText = nullptr;
    engine::TextLabel* expertPercentText = nullptr;
    engine::TextLabel* expertBestScoreText = nullptr;
    engine::TextLabel* onlineWinsText = nullptr;
    engine::TextLabel* onlineTotalText = nullptr;
    engine::TextLabel* onlinePercentText = nullptr;
    engine::TextLabel* onlineBestScoreText = nullptr;

    // [Main menu]
    void playGame();
    void options();
    void howToPlay();
    void closeHowToPlay();
    void exitGame();

    // [Statistics]
    void viewStats();
    void closeStats();
    void showStatsResetConfirmation();
    void resetStats();
    void cancelStatsReset();

    // "67%" for 2 of 3: wins / games * 100 in double precision, halves to the even neighbour; "0%" when
    // there are no games. Stored counts are shown as they are, however odd.
    static std::string percentText(std::int64_t wins, std::int64_t games);

protected:
    void onStart() override;
};

}  // namespace menus
