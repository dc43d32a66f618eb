#pragma once
// The form in which the relay keeps a place's token: its SHA-256, so that neither its memory nor the room's
// stored state in Redis holds a token that would take the place back.

#include <string>
#include <string_view>

namespace relay {

// 32 raw bytes.
std::string hashToken(std::string_view token);

}  // namespace relay
