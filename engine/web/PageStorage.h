#pragma once
// The preferences of a page, in the browser's storage (localStorage) under one key: the same JSON text as
// the desktop's prefs.json, read and checked by the same store. One setItem replaces the whole text at
// once. A text put aside goes under a key of its own beside it, as the desktop's file goes beside it.

#include <memory>
#include <string>
#include <vector>

#include "engine/PreferencePlace.h"

namespace engine::web {

inline constexpr const char* preferencesStorageKey = "pellandry.prefs";

std::unique_ptr<PreferencePlace> pageStorage(std::string key = preferencesStorageKey);

// Other texts of the page kept beside the preferences, each under a key of its own (the match records):
// the keys beginning with `prefix`, in no order, and removing one.
std::vector<std::string> storageKeysWithPrefix(const std::string& prefix);
void removeFromStorage(const std::string& key);

}  // namespace engine::web
