#pragma once
// PreferenceStore: the persistent key-value store of one device, holding 32-bit integers and texts.
//
// Every read names a default for an absent key (or a key holding the other kind of value). Every write
// saves the whole store at once (PreferencePlace.h): on the desktop to a temporary file beside it, flushed,
// then renamed over the old file, so a crash leaves either the old store or the new one, never a torn file.
// A store that cannot be read is moved aside under a new name (kept, never deleted), the log says so, and
// the store starts empty; an entry that cannot be taken costs only itself, with a warning. With no place
// the store lives in memory only (tools and tests that must not touch a profile).

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class Log;
class PreferencePlace;

class PreferenceStore {
public:
    // `file` empty: in memory only.
    PreferenceStore(std::filesystem::path file, Log& log);
    // Kept in `place` (none: in memory only).
    PreferenceStore(std::unique_ptr<PreferencePlace> place, Log& log);
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    std::int32_t getInt(std::string_view key, std::int32_t defaultValue = 0) const;
    std::string getString(std::string_view key, std::string_view defaultValue = "") const;
    bool hasKey(std::string_view key) const { return values.find(key) != values.end(); }

    void setInt(std::string_view key, std::int32_t value);
    void setString(std::string_view key, std::string value);

private:
    using Value = std::variant<std::int32_t, std::string>;

    void load();
    void moveAside(const std::string& reason);
    void save();

    std::unique_ptr<PreferencePlace> place;
    Log& log;
    std::map<std::string, Value, std::less<>> values;
    bool keepOriginalBeforeSave = false;  // the file held entries we could not take: keep a copy of it
};

}  // namespace engine
