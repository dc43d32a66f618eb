#pragma once
// The page's address as the game reads it: the relay to play online through (the one that served the page,
// or the one ?server=HOST:PORT names, checked), and the invitation its fragment carries, which takes the
// page straight into the online lobby to join the game.

#include "engine/App.h"

namespace web {

// Gives the device's room service the page's WebSocket to the relay.
void connectToPageRelay(engine::App& device);

// After the menu is loaded: opens the lobby to join the game of an invitation link, or to say why the link
// cannot be followed; and gives the lobby the page's origin for the links it shows.
void followPageAddress(engine::App& device);

}  // namespace web
