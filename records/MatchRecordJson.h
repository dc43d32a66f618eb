#pragma once
// The text of a match record (docs/match-record.md) and reading one back. A record comes from a file that
// anyone may have edited or that a crash may have cut, so every field is checked before anything of it is
// used, down to each placement fitting the board and the deal; a record that fails is refused whole, with
// the reason.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "records/MatchRecord.h"

namespace records {

// Larger than any match can make (a long match is some 30 KiB), small enough to read at once.
inline constexpr std::size_t maxMatchRecordBytes = 256 * 1024;
inline constexpr std::size_t maxRoundsOfARecord = 100;
inline constexpr std::size_t maxNameBytes = 64;

std::string encodeMatchRecord(const MatchRecord& record);

struct MatchRecordRead {
    std::optional<MatchRecord> record;
    std::string problem;  // why it was refused: "it is of version 7, which this game cannot read", ...
};

MatchRecordRead decodeMatchRecord(std::string_view text);

}  // namespace records
