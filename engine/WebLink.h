#pragma once
// WebLink: whether a text is a web address the game may hand to the desktop's browser.
//
// Only http and https, at most 2048 bytes, a host after the scheme, and nothing but printable ASCII (a
// space, a control byte or a raw non-ASCII byte could change what the opener does with it; a real
// address percent-encodes them).

#include <cstddef>
#include <string_view>

namespace engine {

inline constexpr std::size_t maxWebLinkLength = 2048;

bool isWebLink(std::string_view text);

}  // namespace engine
