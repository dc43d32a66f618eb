/*
 * Keeps match records in the browser's storage, one key per record, made of a fixed prefix and the
 * record's name. Reading, writing and removing first check the name with isMatchName(), so a bad
 * name never reaches the storage.
 */
#include "apps/web/PageMatchShelf.h"

#include <algorithm>

#include "engine/web/PageStorage.h"
#include "records/MatchRecordJson.h"

namespace web {
namespace {

constexpr const char* keyPrefix = "pellandry.match.";

class PageMatchShelf final : public records::MatchShelf {
public:
    std::vector<std::string> names() const override {
        std::vector<std::string> found;
        const std::string prefix = keyPrefix;
        // Cuts the prefix off each key, so "pellandry.match.X" gives "X", and skips keys whose
        // remainder is no match name. Sorting makes the order independent of how the storage lists
        // its keys.
        for (const std::string& key : engine::web::storageKeysWithPrefix(prefix)) {
            std::string name = key.substr(prefix.size());
            if (records::isMatchName(name)) found.push_back(std::move(name));
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    engine::ProfileFileRead read(const std::string& name) const override {
        if (!records::isMatchName(name)) return {};
        engine::ProfileFileRead read = engine::web::pageStorage(keyPrefix + name)->read();
        // The size is checked after reading; an oversized record comes back as refused with its
        // text dropped, so callers never parse it.
        if (read.outcome == engine::ProfileFileRead::Outcome::read && read.text.size() > records::maxMatchRecordBytes)
            return {engine::ProfileFileRead::Outcome::refused, {}, "it is larger than a match record can be"};
        return read;
    }

    std::string write(const std::string& name, const std::string& text) override {
        if (!records::isMatchName(name)) return "\"" + name + "\" is no name of a match record";
        return engine::web::pageStorage(keyPrefix + name)->write(text);
    }

    void remove(const std::string& name) override {
        if (records::isMatchName(name)) engine::web::removeFromStorage(keyPrefix + name);
    }

    std::size_t bound() const override { return keptMatchesInAPage; }
    std::string describe(const std::string& name) const override {
        return "the browser's storage (" + std::string(keyPrefix) + name + ")";
    }
};

}  // namespace

std::unique_ptr<records::MatchShelf> pageMatchShelf() { return std::make_unique<PageMatchShelf>(); }

}  // namespace web
