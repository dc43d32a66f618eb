#include "engine/PreferenceStore.h"

#include <chrono>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/AtomicFile.h"
#include "engine/Log.h"
#include "engine/ProfileFile.h"

namespace engine {
namespace {

std::filesystem::path asideName(const std::filesystem::path& path, std::string_view tag) {
    const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    std::string base = path.string();
    base += '.';
    base += tag;
    base += '-';
    base += std::to_string(stamp);
    std::filesystem::path candidate = base;
    for (int n = 1; std::filesystem::exists(candidate); ++n) candidate = base + "-" + std::to_string(n);
    return candidate;
}

// The value if it is a whole number that fits 32 bits. The parser keeps numbers above 2^63 - 1 as unsigned,
// and reading one of those as signed would wrap it (2^64 - 1 would load as -1), so each kind is read as itself.
std::optional<std::int32_t> int32Of(const nlohmann::json& value) {
    constexpr auto lowest = std::numeric_limits<std::int32_t>::min();
    constexpr auto highest = std::numeric_limits<std::int32_t>::max();
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(highest)) return static_cast<std::int32_t>(number);
    } else if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= lowest && number <= highest) return static_cast<std::int32_t>(number);
    }
    return std::nullopt;
}

}  // namespace

PreferenceStore::PreferenceStore(std::filesystem::path file, Log& logRef) : path(std::move(file)), log(logRef) {
    if (!path.empty()) load();
}

std::int32_t PreferenceStore::getInt(std::string_view key, std::int32_t defaultValue) const {
    const auto found = values.find(key);
    if (found == values.end()) return defaultValue;
    const auto* number = std::get_if<std::int32_t>(&found->second);
    return number != nullptr ? *number : defaultValue;
}

std::string PreferenceStore::getString(std::string_view key, std::string_view defaultValue) const {
    const auto found = values.find(key);
    if (found == values.end()) return std::string(defaultValue);
    const auto* text = std::get_if<std::string>(&found->second);
    return text != nullptr ? *text : std::string(defaultValue);
}

void PreferenceStore::setInt(std::string_view key, std::int32_t value) {
    values.insert_or_assign(std::string(key), Value{value});
    save();
}

void PreferenceStore::setString(std::string_view key, std::string value) {
    values.insert_or_assign(std::string(key), Value{std::move(value)});
    save();
}

void PreferenceStore::load() {
    const ProfileFileRead read = readProfileFile(path);
    if (read.outcome == ProfileFileRead::Outcome::missing) return;
    if (read.outcome == ProfileFileRead::Outcome::refused) {
        moveAside(read.reason);
        return;
    }

    const nlohmann::json document = nlohmann::json::parse(read.text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        moveAside("it is not a preferences file");
        return;
    }

    for (const auto& [key, value] : document.items()) {
        if (const std::optional<std::int32_t> number = int32Of(value)) {
            values[key] = *number;
        } else if (value.is_string()) {
            values[key] = value.get<std::string>();
        } else {
            log.warning("Preference \"" + key + "\" in " + path.string() +
                        " is neither a 32-bit integer nor a text; it is ignored");
            keepOriginalBeforeSave = true;
        }
    }
}

void PreferenceStore::moveAside(const std::string& reason) {
    const std::filesystem::path aside = asideName(path, "unreadable");
    std::error_code error;
    std::filesystem::rename(path, aside, error);
    if (error) {
        log.warning("Preferences file " + path.string() + " cannot be used because " + reason +
                    ", and could not be moved aside (" + error.message() + "); starting from defaults");
        return;
    }
    log.warning("Preferences file " + path.string() + " cannot be used because " + reason + "; kept it as " +
                aside.string() + " and starting from defaults");
}

void PreferenceStore::save() {
    if (path.empty()) return;
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);

    if (keepOriginalBeforeSave) {
        keepOriginalBeforeSave = false;
        const std::filesystem::path copy = asideName(path, "original");
        std::filesystem::copy_file(path, copy, error);
        if (!error) log.warning("Kept the preferences file as it was in " + copy.string());
    }

    nlohmann::json document = nlohmann::json::object();
    // Not a structured binding: a lambda may capture one only from C++20 on, and clang 14 does not yet.
    for (const auto& entry : values)
        std::visit([&](const auto& v) { document[entry.first] = v; }, entry.second);

    // A text that is not valid UTF-8 (a name cut inside a character) is saved with U+FFFD in place of
    // its bad bytes rather than costing the whole save.
    const std::string failure =
        writeFileAtomically(path, document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    if (!failure.empty()) log.warning("Could not save preferences: " + failure);
}

}  // namespace engine
