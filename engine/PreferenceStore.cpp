#include "engine/PreferenceStore.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/PreferencePlace.h"

namespace engine {
namespace {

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

// The length of the well-formed UTF-8 character at `at`, or 0 (the rules the parser holds a text to: no
// overlong forms, no surrogates, nothing past U+10FFFF).
std::size_t characterLengthAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) length = 2;
    else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    }
    if (length == 0 || at + length > text.size()) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(k) < 0x80 || byte(k) > 0xbf) return 0;
    return length;
}

bool isUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = characterLengthAt(text, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

// A noncharacter (U+FDD0 to U+FDEF) that the text holds neither as itself nor escaped, to stand in for its
// bad bytes; none if it holds all of them.
std::optional<std::string> unusedNoncharacter(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    constexpr char hex[] = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) {
        const std::string raw{'\xef', '\xb7', static_cast<char>(0x90 + i)};
        const std::string escaped{'\\', 'u', 'f', 'd', hex[0xd + i / 16], hex[i % 16]};
        if (text.find(raw) == std::string_view::npos && lower.find(escaped) == std::string::npos) return raw;
    }
    return std::nullopt;
}

// The text with each byte that is not part of a well-formed character replaced by `mark`.
std::string withBadBytesMarked(std::string_view text, const std::string& mark) {
    std::string marked;
    marked.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = characterLengthAt(text, at);
        if (length == 0) {
            marked += mark;
            ++at;
        } else {
            marked.append(text.substr(at, length));
            at += length;
        }
    }
    return marked;
}

std::string shownWithReplacement(std::string text, const std::string& mark) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 3))
        text.replace(at, mark.size(), "\xEF\xBF\xBD");
    return text;
}

}  // namespace

PreferenceStore::PreferenceStore(std::filesystem::path file, Log& logRef)
    : PreferenceStore(file.empty() ? nullptr : preferenceFile(std::move(file), logRef), logRef) {}

PreferenceStore::PreferenceStore(std::unique_ptr<PreferencePlace> kept, Log& logRef)
    : place(std::move(kept)), log(logRef) {
    if (place) load();
}

PreferenceStore::~PreferenceStore() = default;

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
    const ProfileFileRead read = place->read();
    if (read.outcome == ProfileFileRead::Outcome::missing) return;
    if (read.outcome == ProfileFileRead::Outcome::refused) {
        moveAside(read.reason);
        return;
    }

    // A byte that is no UTF-8 would fail the whole parse: it is marked, so that it costs only its own entry.
    std::optional<std::string> mark;
    if (!isUtf8(read.text)) mark = unusedNoncharacter(read.text);
    const nlohmann::json document = nlohmann::json::parse(mark ? withBadBytesMarked(read.text, *mark) : read.text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        moveAside("it is not a preferences file");
        return;
    }

    for (const auto& [key, value] : document.items()) {
        const bool marked = mark && (key.find(*mark) != std::string::npos ||
                                     (value.is_string() && value.get_ref<const std::string&>().find(*mark) != std::string::npos));
        if (marked) {
            log.warning("Preference \"" + shownWithReplacement(key, *mark) + "\" in " + place->name() +
                        " holds bytes that are not UTF-8 text; it is ignored");
            keepOriginalBeforeSave = true;
        } else if (const std::optional<std::int32_t> number = int32Of(value)) {
            values[key] = *number;
        } else if (value.is_string()) {
            values[key] = value.get<std::string>();
        } else {
            log.warning("Preference \"" + key + "\" in " + place->name() +
                        " is neither a 32-bit integer nor a text; it is ignored");
            keepOriginalBeforeSave = true;
        }
    }
}

void PreferenceStore::moveAside(const std::string& reason) {
    const PreferencePlace::Kept aside = place->keepAside("unreadable", true);
    if (!aside.problem.empty()) {
        log.warning(place->described() + " cannot be used because " + reason + ", and could not be moved aside (" +
                    aside.problem + "); starting from defaults");
        return;
    }
    log.warning(place->described() + " cannot be used because " + reason + "; kept it as " + aside.name +
                " and starting from defaults");
}

void PreferenceStore::save() {
    if (!place) return;
    if (keepOriginalBeforeSave) {
        keepOriginalBeforeSave = false;
        const PreferencePlace::Kept copy = place->keepAside("original", false);
        if (copy.problem.empty()) log.warning("Kept the preferences file as it was in " + copy.name);
    }

    nlohmann::json document = nlohmann::json::object();
    // Not a structured binding: a lambda may capture one only from C++20 on, and clang 14 does not yet.
    for (const auto& entry : values)
        std::visit([&](const auto& v) { document[entry.first] = v; }, entry.second);

    // A text that is not valid UTF-8 (a name cut inside a character) is saved with U+FFFD in place of
    // its bad bytes rather than costing the whole save.
    const std::string failure = place->write(document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    if (!failure.empty()) log.warning("Could not save preferences: " + failure);
}

}  // namespace engine
