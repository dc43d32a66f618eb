#pragma once
// The page's shelf of match records: each record under a key of the browser's storage of its own,
// "pellandry.match." and the record's name, beside the preferences. The storage of a page is a few
// megabytes for everything it keeps, so the page keeps the newest 100 matches (the desktop 500).

#include <memory>

#include "records/MatchShelf.h"

namespace web {

inline constexpr std::size_t keptMatchesInAPage = 100;

std::unique_ptr<records::MatchShelf> pageMatchShelf();

}  // namespace web
