/*
 * Judges decoded wire messages in two ways: whether one keeps the limits on its fields, and
 * whether two are equal field by field. A limit check visits the message's variant, picks the
 * brokenIn overload for the type it holds and gets back the reason for the first limit broken, or
 * an empty string when none is. Those overloads lean on small predicates, and free text goes
 * through one UTF-8 scan that gathers its facts in a single pass. Equality goes through a shared
 * template that compares the alternatives first and then calls the matching same overload. Nothing
 * here keeps state between calls, so the checks can run in any order.
 */
#include "fuzz/WireChecks.h"

#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>
#include <variant>

namespace fuzz {

namespace {

using namespace net::wire;
using net::EventPayload;
using net::Receivers;

// [Texts]

struct TextFacts {
    bool wellFormed = true;  // UTF-8 as RFC 3629 has it: shortest forms, no surrogates, nothing past U+10FFFF
    // Counts code points, not bytes: "é" is 1 character in 2 bytes. After a failed scan it covers
    // only the part before the bad sequence, so wellFormed has to be looked at too.
    std::size_t characters = 0;
    bool control = false;  // a character of Unicode's category Cc: U+0000-U+001F, U+007F-U+009F
    bool bidi = false;     // an embedding, override or isolate: U+202A-U+202E, U+2066-U+2069
};

// The length of the UTF-8 sequence a byte starts and the bits it carries; length 0: no first byte.
struct Lead {
    std::size_t length = 0;
    char32_t bits = 0;
    char32_t least = 0;  // the smallest point of this length: any below it is an overlong form
};

// The masks test the high bits from the shortest form to the longest. Continuation bytes 0x80-0xBF
// and bytes from 0xF8 up match none and yield length 0. 0xC0, 0xC1 and 0xF5-0xF7 still pass as
// first bytes; the range test on the finished point in factsOf turns them down.
Lead leadOf(unsigned char first) {
    if (first < 0x80) return {1, first, 0};
    if ((first & 0xE0) == 0xC0) return {2, char32_t{first} & 0x1F, 0x80};
    if ((first & 0xF0) == 0xE0) return {3, char32_t{first} & 0x0F, 0x800};
    if ((first & 0xF8) == 0xF0) return {4, char32_t{first} & 0x07, 0x10000};
    return {};
}

// Decodes one sequence per round and stops at the first bad one, handing back what it had gathered
// so far with wellFormed false. Empty text is well formed with 0 characters.
TextFacts factsOf(std::string_view text) {
    TextFacts facts;
    std::size_t at = 0;
    while (at < text.size()) {
        const Lead lead = leadOf(static_cast<unsigned char>(text[at]));
        // Comparing the bytes left with the length keeps the inner loop from reading past the end
        // when a sequence is cut short. The length 0 test also matters for progress, as a step of
        // 0 would never end the loop.
        if (lead.length == 0 || text.size() - at < lead.length) return {false, facts.characters, facts.control, facts.bidi};
        char32_t point = lead.bits;
        for (std::size_t i = 1; i < lead.length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80) return {false, facts.characters, facts.control, facts.bidi};
            // Each continuation byte adds 6 bits. For C3 A9 the lead gives 3, and (3 << 6) | 0x29
            // makes 0xE9.
            point = (point << 6) | (next & 0x3F);
        }
        // This can only be judged once the whole point is known: C0 80 decodes to 0, below the
        // 0x80 of its length, and F4 90 80 80 decodes to 0x110000, past the last point.
        if (point < lead.least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return {false, facts.characters, facts.control, facts.bidi};
        if (point < 0x20 || (point >= 0x7F && point <= 0x9F)) facts.control = true;
        if ((point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069)) facts.bidi = true;
        ++facts.characters;
        at += lead.length;
    }
    return facts;
}

// True for empty text, so callers that need at least one character test for that themselves.
bool allOf(std::string_view text, auto allowed) {
    for (const char c : text)
        if (!allowed(c)) return false;
    return true;
}

// Plain ranges keep the answer independent of the locale, and a byte of 0x80 or more matches
// neither, whether char is signed or not.
bool isUpperOrDigit(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// What the relay lets in; the client takes text direction characters in what a relay sends.
bool isNicknameOk(std::string_view nickname) {
    const TextFacts facts = factsOf(nickname);
    return facts.wellFormed && !facts.control && facts.characters <= maxNicknameCharacters;
}

// The stricter rule for nicknames a client sends; those in messages from the relay are held to
// isNicknameOk alone.
bool isClientNicknameOk(std::string_view nickname) { return isNicknameOk(nickname) && !factsOf(nickname).bidi; }

// The size is in bytes, which equals characters here because only ASCII gets through allOf. The
// same holds for versions and screen names.
bool isRoomOk(std::string_view room) {
    return !room.empty() && room.size() <= maxRoomNameCharacters && allOf(room, isUpperOrDigit);
}

bool isVersionOk(std::string_view version) {
    return !version.empty() && version.size() <= maxVersionCharacters &&
           allOf(version, [](char c) { return c > ' ' && c <= '~'; });
}

bool isScreenOk(std::string_view name) {
    return !name.empty() && name.size() <= maxScreenNameCharacters && allOf(name, [](char c) {
        return isUpperOrDigit(c) || (c >= 'a' && c <= 'z') || c == '_' || c == '-' || c == '.';
    });
}

// The length is exact, so an empty token fails, and so does one with upper-case digits.
bool isTokenOk(std::string_view token) {
    return token.size() == tokenHexDigits &&
           allOf(token, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Takes 64 bits so that a value beyond 2^31-1 arrives whole and is refused: 2147483647 passes,
// 2147483648 does not.
bool isTtlOk(std::int64_t ms) { return ms >= 0 && ms <= std::numeric_limits<std::int32_t>::max(); }

// Event numbers stay below 2^53, where every JSON reader still counts exactly.
bool isSeqOk(std::int64_t seq, std::int64_t least) { return seq >= least && seq < (std::int64_t{1} << 53); }

bool isCodeOk(int code) { return code >= minEventCode && code <= maxEventCode; }

// Members are numbered from 1, the creator first.
bool isActorOk(int actor) { return actor >= 1; }

// Only a payload that holds a list of texts has limits here; any other alternative passes. The
// number of texts is tested before the scan, which bounds how many are decoded.
std::string payloadBroken(const EventPayload& data) {
    const auto* texts = std::get_if<std::vector<std::string>>(&data);
    if (texts == nullptr) return "";
    if (texts->size() > maxEventTexts) return "data holds more than maxEventTexts texts";
    for (const std::string& text : *texts) {
        const TextFacts facts = factsOf(text);
        if (!facts.wellFormed) return "a text of data is not UTF-8";
        // Comes after the wellFormed test because the count is complete only for text that was
        // scanned to its end.
        if (facts.characters > maxEventTextCharacters) return "a text of data is longer than maxEventTextCharacters";
    }
    return "";
}

// [Limits of each message]

std::string brokenIn(const Hello& m) {
    if (!isVersionOk(m.version)) return "version is not 1 to 32 printable characters without blanks";
    if (!isClientNicknameOk(m.nickname))
        return "nickname is not 0 to 32 characters without control or text direction characters";
    if (m.protocol < 1) return "protocol is below 1";
    return "";
}

std::string brokenIn(const SetNickname& m) {
    return isClientNicknameOk(m.nickname) ? ""
                                          : "nickname is not 0 to 32 characters without control or text direction characters";
}

std::string brokenIn(const CreateRoom& m) {
    if (!isRoomOk(m.room)) return "room is not 1 to 32 of A-Z and 0-9";
    // The reason spells the numbers out while the test uses the constants, so a change to either
    // constant needs the text changed as well. The other reasons with literal numbers work the
    // same way.
    if (m.maxPlayers < minMaxPlayers || m.maxPlayers > maxMaxPlayers) return "maxPlayers is not 1 to 16";
    if (!isTtlOk(m.playerTtlMs)) return "playerTtlMs is not 0 to 2^31-1";
    if (!isTtlOk(m.emptyRoomTtlMs)) return "emptyRoomTtlMs is not 0 to 2^31-1";
    return "";
}

std::string brokenIn(const JoinRoom& m) { return isRoomOk(m.room) ? "" : "room is not 1 to 32 of A-Z and 0-9"; }

std::string brokenIn(const RejoinRoom& m) {
    if (!isRoomOk(m.room)) return "room is not 1 to 32 of A-Z and 0-9";
    if (!isTokenOk(m.token)) return "token is not 32 lower-case hexadecimal digits";
    // An absent lastSeq is fine, and so is 0, unlike the number of an arrived event, which starts
    // at 1.
    if (m.lastSeq && !isSeqOk(*m.lastSeq, 0)) return "lastSeq is not 0 to 2^53-1";
    return "";
}

std::string brokenIn(const LeaveRoom&) { return ""; }

std::string brokenIn(const SendEvent& m) {
    if (!isCodeOk(m.code)) return "code is not 1 to 199";
    // An enum object can hold a value that matches no enumerator, so the choices are compared one
    // by one.
    if (m.to != Receivers::all && m.to != Receivers::others && m.to != Receivers::host) return "to is no receiver choice";
    return payloadBroken(m.data);
}

std::string brokenIn(const LoadScreen& m) { return isScreenOk(m.name) ? "" : "name is not a screen name"; }

std::string brokenIn(const Welcome& m) {
    if (!isTokenOk(m.token)) return "token is not 32 lower-case hexadecimal digits";
    if (m.protocol < 1) return "protocol is below 1";
    return "";
}

// Checks the room's own fields first, then the members, then the optional parts. An empty screen
// and missing events are both valid, and an empty member list passes too.
std::string brokenIn(const Joined& m) {
    if (!isRoomOk(m.room)) return "room is not 1 to 32 of A-Z and 0-9";
    if (!isActorOk(m.actor) || !isActorOk(m.host)) return "actor or host is below 1";
    if (m.members.size() > static_cast<std::size_t>(maxMaxPlayers)) return "more members than maxMaxPlayers";
    for (const RoomMember& member : m.members) {
        if (!isActorOk(member.actor)) return "a member's actor is below 1";
        if (!isNicknameOk(member.nickname)) return "a member's nickname is not 0 to 32 characters without control characters";
        if (member.ttlMs && !isTtlOk(*member.ttlMs)) return "a member's ttlMs is not 0 to 2^31-1";
    }
    if (!m.screen.empty() && !isScreenOk(m.screen)) return "screen is neither empty nor a screen name";
    if (m.events) {
        if (!isSeqOk(m.events->seq, 0)) return "seq is not 0 to 2^53-1";
        // The sign is tested before the cast, so the conversion to an unsigned type only sees
        // values of 0 or more.
        if (m.events->replayed < 0 || static_cast<std::size_t>(m.events->replayed) > maxKeptEvents)
            return "replayed is not 0 to maxKeptEvents";
    }
    return "";
}

std::string brokenIn(const Entered& m) {
    if (!isActorOk(m.actor)) return "actor is below 1";
    return isNicknameOk(m.nickname) ? "" : "nickname is not 0 to 32 characters without control characters";
}

std::string brokenIn(const MemberLeft& m) {
    if (!isActorOk(m.actor)) return "actor is below 1";
    if (m.ttlMs && !isTtlOk(*m.ttlMs)) return "ttlMs is not 0 to 2^31-1";
    return "";
}

std::string brokenIn(const HostChanged& m) { return isActorOk(m.host) ? "" : "host is below 1"; }

std::string brokenIn(const NicknameChanged& m) {
    if (!isActorOk(m.actor)) return "actor is below 1";
    return isNicknameOk(m.nickname) ? "" : "nickname is not 0 to 32 characters without control characters";
}

std::string brokenIn(const EventArrived& m) {
    if (!isCodeOk(m.code)) return "code is not 1 to 199";
    if (!isActorOk(m.from)) return "from is below 1";
    // seq is optional; when present it is at least 1, so 0 is refused here though Joined accepts
    // it.
    if (m.seq && !isSeqOk(*m.seq, 1)) return "seq is not 1 to 2^53-1";
    return payloadBroken(m.data);
}

std::string brokenIn(const ScreenChanged& m) { return isScreenOk(m.name) ? "" : "name is not a screen name"; }

std::string brokenIn(const Left&) { return ""; }

// The two texts differ in strictness: request may hold no control characters, while message may,
// line breaks for instance, but has a limit on its length.
std::string brokenIn(const Error& m) {
    const TextFacts request = factsOf(m.request);
    if (!request.wellFormed || request.control) return "request is not UTF-8 without control characters";
    const TextFacts message = factsOf(m.message);
    if (!message.wellFormed) return "message is not UTF-8";
    if (message.characters > maxMessageTextCharacters) return "message is longer than maxMessageTextCharacters";
    return "";
}

std::string brokenIn(const Redirect& m) {
    if (m.request != "create" && m.request != "join" && m.request != "rejoin") return "request is not create, join or rejoin";
    if (!isRoomOk(m.room)) return "room is not 1 to 32 of A-Z and 0-9";
    if (m.url.size() > maxUrlCharacters) return "url is longer than maxUrlCharacters";
    if (!m.url.starts_with("ws://") && !m.url.starts_with("wss://")) return "url is neither ws:// nor wss://";
    if (!allOf(m.url, [](char c) { return c > ' ' && c <= '~'; })) return "url is not printable ASCII";
    return "";
}

// [Equality]

bool same(const Hello& a, const Hello& b) {
    return a.version == b.version && a.nickname == b.nickname && a.protocol == b.protocol;
}
bool same(const SetNickname& a, const SetNickname& b) { return a.nickname == b.nickname; }
bool same(const CreateRoom& a, const CreateRoom& b) {
    return a.room == b.room && a.maxPlayers == b.maxPlayers && a.playerTtlMs == b.playerTtlMs &&
           a.emptyRoomTtlMs == b.emptyRoomTtlMs;
}
bool same(const JoinRoom& a, const JoinRoom& b) { return a.room == b.room; }
bool same(const RejoinRoom& a, const RejoinRoom& b) {
    // Optional fields compare by presence as well: an absent lastSeq differs from one that holds
    // 0.
    return a.room == b.room && a.token == b.token && a.lastSeq == b.lastSeq;
}
bool same(const LeaveRoom& a, const LeaveRoom& b) { return a.inactive == b.inactive; }
bool same(const SendEvent& a, const SendEvent& b) { return a.code == b.code && a.to == b.to && a.data == b.data; }
bool same(const LoadScreen& a, const LoadScreen& b) { return a.name == b.name; }

bool same(const Welcome& a, const Welcome& b) { return a.token == b.token && a.protocol == b.protocol; }
bool same(const RoomMember& a, const RoomMember& b) {
    return a.actor == b.actor && a.nickname == b.nickname && a.active == b.active && a.ttlMs == b.ttlMs;
}
bool same(const Joined& a, const Joined& b) {
    if (a.room != b.room || a.actor != b.actor || a.host != b.host || a.screen != b.screen) return false;
    // Once both sides are known to agree on presence, testing a.events alone is enough to
    // dereference both.
    if (a.events.has_value() != b.events.has_value()) return false;
    if (a.events && (a.events->seq != b.events->seq || a.events->replayed != b.events->replayed ||
                     a.events->replayComplete != b.events->replayComplete))
        return false;
    // Equal sizes make the shared index valid for both lists. Members are compared by position, so
    // the same members in another order count as different.
    if (a.members.size() != b.members.size()) return false;
    for (std::size_t i = 0; i < a.members.size(); ++i)
        if (!same(a.members[i], b.members[i])) return false;
    return true;
}
bool same(const Entered& a, const Entered& b) { return a.actor == b.actor && a.nickname == b.nickname; }
bool same(const MemberLeft& a, const MemberLeft& b) {
    return a.actor == b.actor && a.inactive == b.inactive && a.ttlMs == b.ttlMs && a.reason == b.reason;
}
bool same(const HostChanged& a, const HostChanged& b) { return a.host == b.host; }
bool same(const NicknameChanged& a, const NicknameChanged& b) { return a.actor == b.actor && a.nickname == b.nickname; }
bool same(const EventArrived& a, const EventArrived& b) {
    return a.code == b.code && a.from == b.from && a.data == b.data && a.seq == b.seq;
}
bool same(const ScreenChanged& a, const ScreenChanged& b) { return a.name == b.name; }
bool same(const Left&, const Left&) { return true; }
bool same(const Error& a, const Error& b) {
    return a.request == b.request && a.code == b.code && a.message == b.message;
}
bool same(const Redirect& a, const Redirect& b) { return a.request == b.request && a.room == b.room && a.url == b.url; }

// The same overloads must stand above this template: they live in this namespace, not in that of
// the message types, so argument-dependent lookup would not find later ones.
template <typename Variant>
bool sameAlternative(const Variant& a, const Variant& b) {
    // Must come first, because std::get throws std::bad_variant_access when b holds another
    // alternative than a.
    if (a.index() != b.index()) return false;
    return std::visit(
        [&](const auto& left) { return same(left, std::get<std::decay_t<decltype(left)>>(b)); }, a);
}

}  // namespace

// The visit needs a brokenIn overload for every alternative, so a message type added to the
// variant without one fails to compile instead of passing unchecked.
std::string limitBroken(const ClientMessage& message) {
    return std::visit([](const auto& m) { return brokenIn(m); }, message);
}

std::string limitBroken(const ServerMessage& message) {
    return std::visit([](const auto& m) { return brokenIn(m); }, message);
}

bool sameMessage(const ClientMessage& a, const ClientMessage& b) { return sameAlternative(a, b); }

bool sameMessage(const ServerMessage& a, const ServerMessage& b) { return sameAlternative(a, b); }

}  // namespace fuzz
