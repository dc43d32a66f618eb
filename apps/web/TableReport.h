#pragma once
// What the page tells a test of its table, as JSON: the screen, whether the round summary is up, and the
// round, board (card names, "-" for an empty cell) and totals of the match on it, read as the command-line
// player prints them, so that a browser test can hold the two sides of an online match side by side.

#include <string>

#include "engine/App.h"

namespace web {

std::string tableReport(engine::App& device);

}  // namespace web
