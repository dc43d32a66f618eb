#pragma once
// The page's report of what it shows, for its browser tests and figures: the loaded screen's name, each
// drawn node with its rectangle in the canvas's pixels (and its text), the match's turn, board and totals,
// and whether the room connection is in a room or reconnecting, as one JSON object. Nothing of the game
// reads it.

#include <string>

#include "engine/SceneLayout.h"

namespace engine {
class App;
}

namespace web {

std::string sceneReport(engine::App& app, const engine::DesignArea& area);

}  // namespace web
