#pragma once
// The menu screen ("MainMenu"): the first screen of the game.

namespace engine {
class App;
class Node;
}  // namespace engine

namespace screens {

void buildMenuScreen(engine::App& app, engine::Node& root);

}  // namespace screens
