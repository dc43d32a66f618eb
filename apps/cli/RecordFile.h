#pragma once
// A match record named on the command line (replay, review): read through the profile's file rules, at
// most a record's largest size, and checked whole (records/MatchRecordJson.h).

#include <filesystem>
#include <string>

#include "records/MatchRecordJson.h"

namespace cli {

records::MatchRecordRead readRecordFile(const std::filesystem::path& file);

// A player's name as the tools print it: escaped, never acting on the terminal.
std::string shownName(const std::string& name);

// "row 2, column 5"
std::string cellWords(std::int32_t cell);

}  // namespace cli
