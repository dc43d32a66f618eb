#pragma once
// Invitation: the lobby's game code as a link, PAGE#join=CODE (the page's own address without its fragment,
// such as http://HOST:PORT/), and the code read back from the fragment of the address a page was opened at. The fragment comes from whoever made the link:
// it is checked as input, and a malformed code is refused in words for the player.

#include <optional>
#include <string>
#include <string_view>

namespace menus {

// The invitation to the game `code` on the page at `page` ("http://HOST:PORT", or with a path and query).
std::string invitationLink(std::string_view page, std::string_view code);

// What the fragment of the page's address asks: nothing, a game to join, or a refusal of a bad link.
struct Invitation {
    std::string code;     // the game to join, upper case
    std::string refusal;  // why the link cannot be followed
};

// `fragment` as the page has it, with or without its "#"; nothing when it is no invitation at all.
std::optional<Invitation> readInvitation(std::string_view fragment);

}  // namespace menus
