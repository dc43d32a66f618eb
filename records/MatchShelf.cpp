/*
 * Stores match records as text entries, either as files of one folder or in a map held in memory.
 * newMatchName makes the names and isMatchName recognises them; the folder shelf asks it before it
 * lists, reads, writes or removes, so other files there are left alone. Both shelves list names in
 * sorted order, and since a name begins with its start time, pruneShelf can drop the oldest by
 * taking them from the front.
 */
#include "records/MatchShelf.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <set>
#include <system_error>

#include "engine/AtomicFile.h"
#include "engine/Random.h"
#include "records/MatchRecordJson.h"

namespace records {

namespace {

constexpr std::size_t stampLength = 16;  // "20270104T205622Z"
constexpr std::size_t suffixLength = 6;
constexpr const char* extension = ".json";

class FolderShelf final : public MatchShelf {
public:
    FolderShelf(std::filesystem::path folder, std::size_t bound) : folder(std::move(folder)), kept(bound) {}

    std::vector<std::string> names() const override {
        std::vector<std::string> found;
        std::error_code error;
        // The error code keeps a missing folder from throwing: it lists as empty. A failure midway
        // ends the walk with the names found so far.
        for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error)) {
            std::string name = entry->path().filename().string();
            if (isMatchName(name)) found.push_back(std::move(name));
        }
        // A directory is walked in no promised order. The stamp has a fixed width, so text order
        // is time order; matches of the same second fall in the order of their random suffixes.
        std::sort(found.begin(), found.end());
        return found;
    }

    engine::ProfileFileRead read(const std::string& name) const override {
        if (!isMatchName(name)) return {engine::ProfileFileRead::Outcome::missing, {}, {}};
        return engine::readProfileFile(folder / name, maxMatchRecordBytes);
    }

    std::string write(const std::string& name, const std::string& text) override {
        if (!isMatchName(name)) return "\"" + name + "\" is no name of a match record";
        std::error_code error;
        // The call reports no error when the folder already exists, so this can run before each
        // write.
        std::filesystem::create_directories(folder, error);
        if (error) return "cannot make " + folder.string() + ": " + error.message();
        return engine::writeFileAtomically(folder / name, text);
    }

    void remove(const std::string& name) override {
        if (!isMatchName(name)) return;
        std::error_code error;
        // A failed removal is silent: the file stays, is listed again by names() and counts toward
        // the bound at the next pruning.
        std::filesystem::remove(folder / name, error);
    }

    std::size_t bound() const override { return kept; }
    std::string describe(const std::string& name) const override { return (folder / name).string(); }

private:
    std::filesystem::path folder;
    std::size_t kept;
};

class MemoryShelf final : public MatchShelf {
public:
    explicit MemoryShelf(std::size_t bound) : kept(bound) {}

    std::vector<std::string> names() const override {
        std::vector<std::string> found;
        // The map iterates by ascending key, so the names come out sorted already.
        for (const auto& [name, text] : entries) found.push_back(name);
        return found;
    }
    engine::ProfileFileRead read(const std::string& name) const override {
        const auto found = entries.find(name);
        if (found == entries.end()) return {engine::ProfileFileRead::Outcome::missing, {}, {}};
        return {engine::ProfileFileRead::Outcome::read, found->second, {}};
    }
    std::string write(const std::string& name, const std::string& text) override {
        entries[name] = text;
        return {};
    }
    void remove(const std::string& name) override { entries.erase(name); }
    std::size_t bound() const override { return kept; }
    std::string describe(const std::string& name) const override { return "the match record " + name; }

private:
    std::map<std::string, std::string> entries;
    std::size_t kept;
};

}  // namespace

std::unique_ptr<MatchShelf> folderShelf(std::filesystem::path folder, std::size_t bound) {
    return std::make_unique<FolderShelf>(std::move(folder), bound);
}

std::unique_ptr<MatchShelf> memoryShelf(std::size_t bound) { return std::make_unique<MemoryShelf>(bound); }

std::string newMatchName(const std::string& started, engine::Random& random) {
    std::string stamp;
    for (const char c : started)
        if ((c >= '0' && c <= '9') || c == 'T' || c == 'Z') stamp += c;
    // A start text that doesn't yield 16 characters gets a zero stamp, which still passes
    // isMatchName and sorts before real dates, so such an entry is pruned first.
    if (stamp.size() != stampLength) stamp = "00000000T000000Z";
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix;
    for (std::size_t i = 0; i < suffixLength; ++i)
        suffix += letters[random.nextIntInclusive(0, static_cast<std::int64_t>(sizeof letters) - 2)];
    return stamp + "-" + suffix + extension;
}

bool isMatchName(const std::string& name) {
    // The length must be 16 + 1 + 6 + 5 = 28, the 5 being ".json". Checking it first keeps the
    // indexing below within the text.
    if (name.size() != stampLength + 1 + suffixLength + 5 || !name.ends_with(extension)) return false;
    for (std::size_t i = 0; i < stampLength; ++i) {
        const char c = name[i];
        // Position 8 must be T, position 15 Z and the rest digits. Only the shape is checked: a
        // month of 99 passes.
        const bool fits = i == 8 ? c == 'T' : i == stampLength - 1 ? c == 'Z' : (c >= '0' && c <= '9');
        if (!fits) return false;
    }
    if (name[stampLength] != '-') return false;
    for (std::size_t i = stampLength + 1; i < stampLength + 1 + suffixLength; ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

int removeUnfinishedWrites(const std::filesystem::path& folder) {
    // Names are gathered before anything is deleted, so the folder doesn't change under the
    // iterator, and a record with several leftovers is handled once.
    std::set<std::string> written;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        const std::size_t tmp = name.find(".tmp-");
        if (tmp != std::string::npos && isMatchName(name.substr(0, tmp))) written.insert(name.substr(0, tmp));
    }
    int removed = 0;
    for (const std::string& name : written) removed += engine::removeStaleTemporaries(folder / name);
    return removed;
}

std::vector<std::string> pruneShelf(MatchShelf& shelf) {
    std::vector<std::string> names = shelf.names();
    std::vector<std::string> removed;
    if (names.size() <= shelf.bound()) return removed;
    // The return above keeps this unsigned subtraction from wrapping. With 503 entries and a bound
    // of 500, the excess is 3 and names[0] to names[2] go.
    const std::size_t excess = names.size() - shelf.bound();
    for (std::size_t i = 0; i < excess; ++i) {
        shelf.remove(names[i]);
        removed.push_back(names[i]);
    }
    return removed;
}

std::string utcNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

}  // namespace records
