#pragma once
// The menu screen ("MainMenu"): the first screen of the game. Laid out in UI units on the 1080 x 1920
// design area, on a canvas scaled like the game screen's. One panel shows in place of another:
//
//   "MainMenuPanel"           title and the Play, How to Play, Statistics, Matches and Quit buttons
//   "MatchesScreen"           the kept matches, over the main menu; "MatchViewScreen" one of them replayed
//   "NewGameMenu"             the chooser: Single Player, Two Players, Online, Back
//   "GameSetupMenu"           the local setup: the names, the computer's difficulty, Play, Back
//   "OnlineLobby"             the online lobby
//   "HowToPlayScreen"         the rules, over the main menu
//   "StatsScreen"             the statistics, over the main menu, with "StatsResetConfirmPanel" over it
//
// Behind the panels, cards fall from above the top edge to below the bottom edge ("FallingCards").

namespace engine {
class App;
class Node;
}  // namespace engine

namespace screens {

void buildMenuScreen(engine::App& app, engine::Node& root);

}  // namespace screens
