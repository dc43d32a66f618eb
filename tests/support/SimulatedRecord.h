#pragma once
// SimulatedRecord: the record a simulated match keeps, for tests that want a real record to read, replay or
// review: whole as the shelf keeps it, or cut to its opening so that a review of it is short.

#include <cstddef>
#include <filesystem>
#include <string>

#include "matches/MatchSimulation.h"
#include "records/MatchRecord.h"
#include "records/MatchShelf.h"

namespace test {

// The text of the one record the match of `settings` keeps, played into `folder`, which is gone again after.
inline std::string simulatedRecordText(matches::MatchSettings settings, const std::filesystem::path& folder) {
    std::filesystem::remove_all(folder);
    settings.recordFolder = folder;
    matches::simulateMatch(settings);
    const auto shelf = records::folderShelf(folder);
    std::string text = shelf->read(shelf->names().at(0)).text;
    std::filesystem::remove_all(folder);
    return text;
}

// The first round's first `placements`, as a match cut short keeps them.
inline records::MatchRecord openingOf(records::MatchRecord record, std::size_t placements) {
    record.rounds.resize(1);
    record.rounds[0].placements.resize(placements);
    record.rounds[0].complete = false;
    return record;
}

}  // namespace test
