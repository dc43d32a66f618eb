#pragma once
// The preference keys that the services read. The menus own the table of every key
// (menus/PreferenceKeys.h) and list these there too, from here, since the services stand below the menus.

#include <string_view>

namespace services::prefs {

// Finished games of every mode; never reset (the review prompt counts on it).
inline constexpr std::string_view totalGameCount = "totalGameCount";  // = 0

}  // namespace services::prefs
