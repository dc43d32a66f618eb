#pragma once
// Why the room server refused a join, as the lobby and the command-line player say it: the relay's code
// turned into the player's words, with what the relay knows of how long the wait is.

#include <string>
#include <string_view>

namespace menus {

// "the room is full: a player's place is kept for 287 s", "no room has that code", ...; `relayMessage` is
// the relay's own text, read only for the wait it names.
std::string joinRefusalCause(short code, std::string_view relayMessage);

}  // namespace menus
