/*
 * Keeps a player's preferences as text under one key of the browser's storage, by way of C
 * functions implemented in storage.js. PageStorage reads and writes that key and can set its text
 * aside under a new, stamped key; the two free functions at the end list and remove keys without
 * needing such an object. Strings that the script hands back pass through one helper, which copies
 * and frees them.
 */
#include "engine/web/PageStorage.h"

#include <chrono>
#include <cstdlib>
#include <string_view>

extern "C" {
// storage.js. A text read comes back as UTF-8 in memory of malloc, which the caller frees.
char* pellandry_storage_read(const char* key, int cap, int* outcome);
char* pellandry_storage_write(const char* key, const char* text);  // null, or what went wrong
int pellandry_storage_has(const char* key);
char* pellandry_storage_keep(const char* from, const char* to, int move);
// The keys come back as one text, each ended by a newline.
char* pellandry_storage_keys(const char* prefix);
void pellandry_storage_remove(const char* key);
}

namespace engine::web {
namespace {

// What storage.js says of a read.
enum : int { readText = 0, readMissing = 1, readTooLarge = 2, readUnavailable = 3 };

// Takes over a string from the script and frees it. Null becomes an empty string, so a write or
// keep that went well reports an empty problem.
std::string taken(char* text) {
    if (text == nullptr) return {};
    std::string copy(text);
    std::free(text);
    return copy;
}

class PageStorage final : public PreferencePlace {
public:
    explicit PageStorage(std::string storageKey) : key(std::move(storageKey)) {}

    std::string name() const override { return "the browser's storage (" + key + ")"; }
    std::string described() const override { return "Preferences in " + name(); }

    ProfileFileRead read() override {
        // A missing key matches none of the branches below, so the result stays as it was
        // constructed.
        int outcome = readMissing;
        char* text = pellandry_storage_read(key.c_str(), static_cast<int>(maxProfileFileBytes), &outcome);
        ProfileFileRead result;
        if (outcome == readText) {
            result.outcome = ProfileFileRead::Outcome::read;
            result.text = taken(text);
        } else if (outcome == readTooLarge) {
            result.outcome = ProfileFileRead::Outcome::refused;
            result.reason = "it is larger than " + sizeInWords(maxProfileFileBytes);
        } else if (outcome == readUnavailable) {
            // Storage switched off: the page plays with preferences in memory, as a store without a file.
            result.outcome = ProfileFileRead::Outcome::missing;
        }
        return result;
    }

    std::string write(const std::string& text) override { return taken(pellandry_storage_write(key.c_str(), text.c_str())); }

    Kept keepAside(std::string_view tag, bool move) override {
        const auto stamp =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
        const std::string base = key + "." + std::string(tag) + "-" + std::to_string(stamp);
        std::string aside = base;
        // Two copies set aside within one second would share a name, so a counter is added until
        // the name is free: base, then base-1, then base-2.
        for (int n = 1; pellandry_storage_has(aside.c_str()) != 0; ++n) aside = base + "-" + std::to_string(n);
        std::string problem = taken(pellandry_storage_keep(key.c_str(), aside.c_str(), move ? 1 : 0));
        if (!problem.empty()) return {{}, std::move(problem)};
        return {aside, {}};
    }

private:
    std::string key;
};

}  // namespace

std::unique_ptr<PreferencePlace> pageStorage(std::string key) { return std::make_unique<PageStorage>(std::move(key)); }

std::vector<std::string> storageKeysWithPrefix(const std::string& prefix) {
    const std::string listed = taken(pellandry_storage_keys(prefix.c_str()));
    std::vector<std::string> keys;
    std::size_t start = 0;
    // Only text ended by a newline counts as a key: "a\nb\n" gives a and b, and an empty listing
    // gives none.
    for (std::size_t end = listed.find('\n'); end != std::string::npos; end = listed.find('\n', start)) {
        keys.push_back(listed.substr(start, end - start));
        start = end + 1;
    }
    return keys;
}

void removeFromStorage(const std::string& key) { pellandry_storage_remove(key.c_str()); }

}  // namespace engine::web
