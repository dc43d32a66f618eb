#pragma once
// MatchShelf: where a device keeps its match records, one entry a match, under a name that sorts by the
// time the match started (so the newest is last). On the desktop the entries are the files of
// PROFILE/matches/; in a page, keys of the browser's storage (engine/web). Past a bound the oldest go.
//
// An entry is put in place whole: a reader finds the old text or the new, never a mix. What cannot be read
// (too large, not a regular file) is reported with its reason and costs that entry alone.

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/ProfileFile.h"

namespace engine {
class Log;
class Random;
}  // namespace engine

namespace records {

inline constexpr std::size_t keptMatchesOnDisk = 500;

class MatchShelf {
public:
    virtual ~MatchShelf() = default;
    // The names of the entries, oldest first.
    virtual std::vector<std::string> names() const = 0;
    // An entry's text, at most maxMatchRecordBytes.
    virtual engine::ProfileFileRead read(const std::string& name) const = 0;
    // Empty, or what went wrong.
    virtual std::string write(const std::string& name, const std::string& text) = 0;
    virtual void remove(const std::string& name) = 0;
    // How many entries are kept; past it the oldest are removed.
    virtual std::size_t bound() const = 0;
    // Where an entry is, as a message names it.
    virtual std::string describe(const std::string& name) const = 0;
};

// The entries of a folder (made when first written to): files named as newMatchName makes them.
std::unique_ptr<MatchShelf> folderShelf(std::filesystem::path folder, std::size_t bound = keptMatchesOnDisk);
// Held in memory (tests, and a device without a profile that still wants them).
std::unique_ptr<MatchShelf> memoryShelf(std::size_t bound = keptMatchesOnDisk);

// A name for a match starting at `started` ("2027-01-04T20:56:22Z"): "20270104T205622Z-k3j9q2.json", the
// letters drawn so that two matches of one second differ.
std::string newMatchName(const std::string& started, engine::Random& random);
// Whether a text is such a name: only these are taken as entries (nothing else of a folder is touched).
bool isMatchName(const std::string& name);

// Removes what writes of a folder's records killed midway left behind (engine/AtomicFile.h), and nothing
// else; only for a folder no other process writes to (its profile is this process's). How many it removed.
int removeUnfinishedWrites(const std::filesystem::path& folder);

// Removes the oldest entries past the shelf's bound; the names it removed.
std::vector<std::string> pruneShelf(MatchShelf& shelf);

// The present time as a record's "started" says it.
std::string utcNow();

}  // namespace records
