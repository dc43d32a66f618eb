/*
 * Turns JSON banner lists into HouseBanner values and keeps a message for what it rejects.
 * loadHouseBanners tries the folders in the caller's order and hands a file's text to
 * parseHouseBanners, which passes the entries one by one to parseBanner. Problems travel back as
 * text: parseBanner gives the reason, parseHouseBanners adds the source and position, and
 * loadHouseBanners gathers the messages of the lists it read. No state is kept between calls, so a
 * reload is simply another call.
 */
#include "services/HouseBanners.h"

#include <nlohmann/json.hpp>

#include "engine/ProfileFile.h"
#include "engine/WebLink.h"

namespace services {

namespace {

constexpr std::size_t maxListBytes = 64 * 1024;
// The messages further down spell out 32 and 80 as plain text, so a change to this limit or the
// next needs the wording changed too.
constexpr std::size_t maxBanners = 32;
constexpr std::size_t maxTextCharacters = 80;

// Counts UTF-8 characters; none for text that is not UTF-8 or holds a control character.
std::optional<std::size_t> printableCharacters(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The top bits of the lead byte give the sequence length: 0xC3 >> 5 is 6, so two bytes. A
        // stray continuation byte such as 0x85 matches no pattern and yields 0.
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 0;
        // The length is checked against the end before the following bytes are read, so a sequence
        // cut off at the end is refused instead of read past.
        if (length == 0 || i + length > text.size()) return std::nullopt;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return std::nullopt;
        if (lead < 0x20 || lead == 0x7f) return std::nullopt;
        if (lead == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0) return std::nullopt;  // C1 controls
        // Steps over the whole sequence while the count grows by one, so a two-byte letter such as
        // é counts as one character.
        i += length;
        ++count;
    }
    return count;
}

std::optional<engine::Color> parseColour(const nlohmann::json& value) {
    if (!value.is_string()) return std::nullopt;
    // get_ref throws when the value has another type, which is why the is_string test comes first.
    const std::string& text = value.get_ref<const std::string&>();
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    float channels[3];
    for (int c = 0; c < 3; ++c) {
        int byte = 0;
        for (int k = 0; k < 2; ++k) {
            // Channel c has its two digits at 1 + 2c and 2 + 2c. For "#1E4D8C", channel 0 reads
            // '1' and 'E': 1 * 16 + 14 = 30, stored as 30 / 255, about 0.118.
            const char digit = text[1 + 2 * c + k];
            const int nibble = digit >= '0' && digit <= '9'   ? digit - '0'
                               : digit >= 'a' && digit <= 'f' ? digit - 'a' + 10
                               : digit >= 'A' && digit <= 'F' ? digit - 'A' + 10
                                                              : -1;
            if (nibble < 0) return std::nullopt;
            byte = byte * 16 + nibble;
        }
        channels[c] = static_cast<float>(byte) / 255.0f;
    }
    // The format has no alpha digits, so the colour is fully opaque.
    return engine::Color{channels[0], channels[1], channels[2], 1};
}

// The banner, or the reason it is left out.
std::optional<HouseBanner> parseBanner(const nlohmann::json& entry, std::string& problem) {
    if (!entry.is_object()) {
        problem = "is not an object";
        return std::nullopt;
    }
    // Unknown keys are refused before anything is read, so a misspelt optional member such as
    // "Link" is reported instead of silently giving a banner without a link.
    for (const auto& [key, value] : entry.items()) {
        if (key != "text" && key != "background" && key != "foreground" && key != "link" && key != "place") {
            problem = "has an unknown member";
            return std::nullopt;
        }
    }
    HouseBanner banner;
    const auto text = entry.find("text");
    if (text == entry.end() || !text->is_string()) {
        problem = "has no text";
        return std::nullopt;
    }
    banner.text = text->get<std::string>();
    const auto characters = printableCharacters(banner.text);
    // No value means malformed text or a control character, and 0 means an empty string; both
    // share one message with text that is too long.
    if (!characters || *characters == 0 || *characters > maxTextCharacters) {
        problem = "has a text that is empty, longer than 80 characters, or not plain UTF-8 text";
        return std::nullopt;
    }
    const auto background = entry.find("background");
    const auto foreground = entry.find("foreground");
    // A missing colour and a malformed one both end as no value, so the single test below covers
    // both.
    const auto backgroundColour = background == entry.end() ? std::nullopt : parseColour(*background);
    const auto foregroundColour = foreground == entry.end() ? std::nullopt : parseColour(*foreground);
    if (!backgroundColour || !foregroundColour) {
        problem = "needs a background and a foreground colour written as #RRGGBB";
        return std::nullopt;
    }
    banner.background = *backgroundColour;
    banner.foreground = *foregroundColour;
    if (const auto link = entry.find("link"); link != entry.end()) {
        if (!link->is_string() || !engine::isWebLink(link->get_ref<const std::string&>())) {
            problem = "has a link that is not a plain http or https address";
            return std::nullopt;
        }
        banner.link = link->get<std::string>();
    }
    if (const auto place = entry.find("place"); place != entry.end()) {
        // A place that is not a string and a name that is not known both leave this empty. As the
        // key is present, that is an error and not the same as having no place.
        banner.place = place->is_string() ? bannerPlaceNamed(place->get_ref<const std::string&>()) : std::nullopt;
        if (!banner.place) {
            problem = "has a place that is none of \"how-to-play\" and \"statistics\"";
            return std::nullopt;
        }
        // Relies on the link having been stored above, so the link block has to stay ahead of this
        // one.
        if (banner.link) {
            problem = "has both a link and a place";
            return std::nullopt;
        }
    }
    return banner;
}

}  // namespace

// The one table of place names; bannerPlaceNamed searches it backwards, so the two directions
// cannot disagree.
std::string_view bannerPlaceName(BannerPlace place) {
    switch (place) {
        case BannerPlace::howToPlay: return "how-to-play";
        case BannerPlace::statistics: return "statistics";
    }
    // Reached only by a value outside the enumerators.
    return "";
}

std::optional<BannerPlace> bannerPlaceNamed(std::string_view name) {
    // A new place must be added to this list as well as to the switch above, or its name will not
    // be recognised in a file. The comparison is exact, including case.
    for (const BannerPlace place : {BannerPlace::howToPlay, BannerPlace::statistics})
        if (bannerPlaceName(place) == name) return place;
    return std::nullopt;
}

HouseBannerList parseHouseBanners(std::string_view json, const std::string& source) {
    HouseBannerList list;
    // The last argument turns exceptions off: malformed JSON comes back as a discarded value,
    // tested on the next line.
    const nlohmann::json document = nlohmann::json::parse(json, nullptr, false);
    if (document.is_discarded() || !document.is_array()) {
        list.problems.push_back(source + " is not a JSON list of banners; none of it is shown");
        return list;
    }
    // An overlong list is refused whole, not cut to its first 32 entries, so 33 good banners give
    // none.
    if (document.size() > maxBanners) {
        list.problems.push_back(source + " holds more than 32 banners; none of it is shown");
        return list;
    }
    for (std::size_t i = 0; i < document.size(); ++i) {
        std::string problem;
        // One bad entry costs only itself. The message counts from 1, so the entry at index 0 is
        // reported as banner 1.
        if (auto banner = parseBanner(document[i], problem))
            list.banners.push_back(std::move(*banner));
        else
            list.problems.push_back(source + ": banner " + std::to_string(i + 1) + " " + problem + "; it is left out");
    }
    return list;
}

HouseBannerList loadHouseBanners(const std::vector<std::filesystem::path>& folders) {
    HouseBannerList found;
    for (const std::filesystem::path& folder : folders) {
        const std::filesystem::path file = folder / houseBannerFileName;
        const engine::ProfileFileRead read = engine::readProfileFile(file, maxListBytes);
        if (read.outcome == engine::ProfileFileRead::Outcome::missing) continue;  // no list in this folder
        const std::string source = file.string();
        // A refused file is reported but does not end the search; the next folder still gets its
        // turn.
        if (read.outcome == engine::ProfileFileRead::Outcome::refused) {
            found.problems.push_back(source + " cannot be used because " + read.reason + "; none of it is shown");
            continue;
        }
        const std::string& text = read.text;
        HouseBannerList list = parseHouseBanners(text, source);
        // Copied before the banners are looked at, so the problems of the winning list are kept
        // too.
        found.problems.insert(found.problems.end(), list.problems.begin(), list.problems.end());
        // A list without a usable banner, even a valid empty one, falls through to the next
        // folder. Lists are not merged: the first with a banner supplies them all.
        if (!list.banners.empty()) {
            found.banners = std::move(list.banners);
            return found;
        }
    }
    return found;
}

}  // namespace services
