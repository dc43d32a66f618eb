/*
 * Turns a room and its replay events into text and back. A room becomes one JSON object, and an
 * event becomes a line of four numbers followed by its message. Each parser gives back nothing at
 * the first part it refuses, so a caller has a complete value or none. Writer and reader share the
 * key names and the order of the numbers only by convention, so a change to one needs the same
 * change in the other.
 */
#include "relay/StoredRoom.h"

#include <charconv>
#include <nlohmann/json.hpp>

namespace relay {

using nlohmann::json;

// Writes two lowercase digits for each byte, high half first, so the byte 0xAF becomes "af" and 32
// bytes become 64 characters.
std::string tokenHashText(const std::string& bytes) {
    constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        hex += digits[(static_cast<unsigned char>(byte) >> 4) & 15];
        hex += digits[static_cast<unsigned char>(byte) & 15];
    }
    return hex;
}

namespace {

// The inverse of tokenHashText, which also takes capital digits. An odd length is refused before
// the loop, so each turn has two characters to read.
std::optional<std::string> bytesOf(const std::string& hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        // from_chars stops at the first character that is no digit and still reports success: "4g"
        // would read as 4. Checking where it stopped refuses such a half-read pair.
        if (error != std::errc{} || end != hex.data() + i + 2) return std::nullopt;
        bytes += static_cast<char>(value);
    }
    return bytes;
}

// Tells whether a number read from text is one of the three receivers handled here. It has to be
// asked before the number is cast to the enum, as the cast itself checks nothing.
bool validReceivers(int to) {
    return to == static_cast<int>(net::Receivers::all) || to == static_cast<int>(net::Receivers::host) ||
           to == static_cast<int>(net::Receivers::others);
}

}  // namespace

// The nickname and screen must be valid UTF-8, since dump() throws on any other bytes. That is
// also why the binary hash goes in as hex.
std::string roomText(const StoredRoom& room) {
    // Made an array from the start, so that a room without members is written as [] and not as
    // null.
    json members = json::array();
    for (const StoredMember& member : room.members)
        members.push_back({{"actor", member.actor},
                           {"nickname", member.nickname},
                           {"tokenHash", tokenHashText(member.tokenHash)},
                           {"active", member.active},
                           {"inactiveUntilMs", member.inactiveUntilMs},
                           {"joinedAfter", member.joinedAfter},
                           {"protocol", member.protocol},
                           {"hostWhileAway", member.hostWhileAway}});
    json text{{"maxPlayers", room.maxPlayers},
              {"playerTtlMs", room.playerTtlMs},
              {"emptyRoomTtlMs", room.emptyRoomTtlMs},
              {"host", room.host},
              {"nextActor", room.nextActor},
              {"screen", room.screen},
              {"joinedOnce", room.joinedOnce},
              {"lastSeq", room.lastSeq},
              {"keptSince", room.keptSince},
              {"members", std::move(members)}};
    // An unset time leaves the key out altogether, and parseRoomText reads a missing key as unset.
    if (room.emptyUntilMs) text["emptyUntilMs"] = *room.emptyUntilMs;
    return text.dump();
}

std::optional<StoredRoom> parseRoomText(std::string_view text) {
    // The last argument turns parse exceptions off: broken JSON comes back as a discarded value,
    // which the next check catches.
    const json parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    // at() throws on a missing key and get() on a wrong type. The catch below turns both into an
    // empty result, so no field needs a check of its own.
    try {
        StoredRoom room;
        room.maxPlayers = parsed.at("maxPlayers").get<int>();
        room.playerTtlMs = parsed.at("playerTtlMs").get<std::int64_t>();
        room.emptyRoomTtlMs = parsed.at("emptyRoomTtlMs").get<std::int64_t>();
        room.host = parsed.at("host").get<int>();
        room.nextActor = parsed.at("nextActor").get<int>();
        room.screen = parsed.at("screen").get<std::string>();
        room.joinedOnce = parsed.at("joinedOnce").get<bool>();
        room.lastSeq = parsed.at("lastSeq").get<std::int64_t>();
        room.keptSince = parsed.at("keptSince").get<std::int64_t>();
        if (parsed.contains("emptyUntilMs")) room.emptyUntilMs = parsed.at("emptyUntilMs").get<std::int64_t>();
        for (const json& entry : parsed.at("members")) {
            StoredMember member;
            member.actor = entry.at("actor").get<int>();
            member.nickname = entry.at("nickname").get<std::string>();
            const std::optional<std::string> hash = bytesOf(entry.at("tokenHash").get<std::string>());
            if (!hash) return std::nullopt;
            member.tokenHash = *hash;
            member.active = entry.at("active").get<bool>();
            member.inactiveUntilMs = entry.at("inactiveUntilMs").get<std::int64_t>();
            member.joinedAfter = entry.at("joinedAfter").get<std::int64_t>();
            member.protocol = entry.at("protocol").get<int>();
            member.hostWhileAway = entry.at("hostWhileAway").get<bool>();
            // With nextActor 4, actors 1 to 3 pass and 4 is refused. This relies on nextActor
            // having been read before the loop.
            if (member.actor <= 0 || member.actor >= room.nextActor) return std::nullopt;
            // Actors must rise strictly, so comparing with the last one kept also finds
            // duplicates: 1, 3, 3 fails at the second 3. roomText writes members in the order it
            // is given, so they must be sorted by actor there for the text to be read back.
            if (!room.members.empty() && room.members.back().actor >= member.actor) return std::nullopt;
            room.members.push_back(std::move(member));
        }
        // keptSince may equal lastSeq but not pass it: with lastSeq 40, 40 is accepted and 41
        // refused. Times to live may be zero.
        if (room.maxPlayers <= 0 || room.nextActor <= 0 || room.lastSeq < 0 || room.keptSince < 0 ||
            room.keptSince > room.lastSeq || room.playerTtlMs < 0 || room.emptyRoomTtlMs < 0)
            return std::nullopt;
        return room;
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

// The message goes last, unescaped and without a length, so it may hold newlines of its own: only
// the first newline in the text is a separator.
std::string eventText(const ReplayLog::Event& event) {
    std::string text = std::to_string(event.seq) + " " + std::to_string(event.from) + " " +
                       std::to_string(event.hostWhenSent) + " " + std::to_string(static_cast<int>(event.to)) + "\n";
    text.append(event.text.view());
    return text;
}

std::optional<ReplayLog::Event> parseEventText(std::string_view text) {
    const std::size_t newline = text.find('\n');
    if (newline == std::string_view::npos) return std::nullopt;
    const char* next = text.data();
    const char* const end = text.data() + newline;
    // Reads the number at next, then steps past it and one space. from_chars skips no blanks, so a
    // second space makes the following read fail, as does a number too large for its type.
    const auto number = [&](auto& value) {
        const auto [past, error] = std::from_chars(next, end, value);
        if (error != std::errc{}) return false;
        next = past;
        if (next < end && *next == ' ') ++next;
        return true;
    };
    ReplayLog::Event event;
    int to = 0;
    // The calls run from left to right and stop at the first failure, so the fields fill in the
    // order they were written. Anything left before the newline, such as a fifth number, is
    // refused.
    if (!number(event.seq) || !number(event.from) || !number(event.hostWhenSent) || !number(to) || next != end)
        return std::nullopt;
    if (event.seq <= 0 || !validReceivers(to)) return std::nullopt;
    event.to = static_cast<net::Receivers>(to);
    // When the newline is the last character, this is an empty message and not an error.
    event.text = SharedText(text.substr(newline + 1));
    return event;
}

}  // namespace relay
