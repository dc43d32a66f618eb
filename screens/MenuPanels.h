#pragma once
// The panels of the menu screen that only inform: the rules and the statistics. Built beside the
// navigation panels of MenuScreen.cpp.

namespace engine {
class Node;
}
namespace menus {
class MainMenuController;
}

namespace screens {

inline constexpr float overlayDepth = -2;  // panels shown over the main menu
inline constexpr float dialogDepth = -3;   // a dialog over such a panel

// The how-to-play panel, hidden; the controller's howToPlayScreen.
engine::Node& buildHowToPlay(engine::Node& canvas, menus::MainMenuController& controller);
// The statistics screen with its twenty labels and the reset confirmation, hidden; sets the controller's
// statsScreen, statsResetConfirmPanel and labels.
void buildStatistics(engine::Node& canvas, menus::MainMenuController& controller);

// The same two panels over another screen, for the house banners that lead to them, with a controller of
// their own ("BannerPlaces") that opens them.
menus::MainMenuController& buildBannerPlaces(engine::Node& root, engine::Node& canvas);

}  // namespace screens
