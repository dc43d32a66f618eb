/*
 * Turns the messages between client and relay into JSON texts and back, refusing what breaks the
 * field rules. Decoding goes through one template: it bounds the size, parses, picks out the op
 * and hands the object to the reader for that direction, which takes its fields through a
 * FieldReader. A broken rule is thrown as a Refusal deep in a reader and comes out of decode as a
 * DecodeFailure. Encoding visits the message variant and writes the same keys the readers ask for,
 * so both sides must change together. No state is kept between calls.
 */
#include "net/wire/Codec.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "net/wire/Overloaded.h"
#include "net/wire/ServerAddress.h"

namespace net::wire {

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Held in 64 bits, as integerOf compares in 64 bits; a field read within these two bounds can be
// narrowed to int32 without loss.
constexpr std::int64_t int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t int32Max = std::numeric_limits<std::int32_t>::max();
// Counted in bytes. It bounds what a refusal repeats from the message (an op or a key) and the
// request named in an error message.
constexpr std::size_t maxRequestCharacters = 32;

// [Text checks]

enum class Refused {
    // Only the UTF-8 form is checked; event texts use this, so a tab or a line break in them
    // passes.
    nothing,
    controls,         // Unicode's category Cc
    controlsAndBidi,  // and the embeddings, overrides and isolates that turn the text around them
};

// Both ranges include their closing characters (U+202C and U+2069), so a lone terminator is
// refused as well.
bool isBidiControl(std::uint32_t point) {
    return (point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069);
}

// The number of characters (code points) of well-formed UTF-8, or nothing when the bytes are not, or hold
// a refused character: overlong forms, surrogates and values past U+10FFFF are refused, as a strict decoder
// must.
std::optional<std::size_t> countCharacters(std::string_view text, Refused refused) {
    // Counts code points, not bytes: "é" is the two bytes C3 A9 and adds one. Empty text gives 0,
    // which is a count and not a failure, so callers that need some text must check for that
    // themselves.
    std::size_t characters = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        std::uint32_t point = 0;
        std::size_t length = 0;
        // The lead byte alone settles the length and gives the top bits of the code point. C0 and
        // C1 are left out of the two-byte range because they could only begin overlong forms of
        // ASCII, which is why the overlong test below looks at lengths 3 and 4 only.
        if (lead < 0x80) {
            point = lead;
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            point = lead & 0x1Fu;
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            point = lead & 0x0Fu;
            length = 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            point = lead & 0x07u;
            length = 4;
        } else {
            // Reached by a continuation byte with no lead before it (80 to BF), by C0 and C1, and
            // by F5 to FF, which would begin values past U+10FFFF.
            return std::nullopt;
        }
        // Must come before the loop: a sequence cut off at the end of the text would otherwise be
        // read past the end of the view.
        if (at + length > text.size()) return std::nullopt;
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0u) != 0x80u) return std::nullopt;
            // Each continuation byte adds six bits. For E2 82 AC the lead gives 0x2, the next byte
            // makes it 0x82, and the last makes it 0x20AC, the euro sign.
            point = (point << 6) | (next & 0x3Fu);
        }
        // E0 80 AF decodes to 0x2F with length 3, below 0x800, so it is overlong: one character
        // must not have two spellings. F4 90 80 80 decodes to 0x110000 and fails the upper limit,
        // although F4 is an accepted lead.
        const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
        if (overlong || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return std::nullopt;
        // Covers U+0000 to U+001F, U+007F and U+0080 to U+009F, so tabs and line breaks count as
        // controls too.
        const bool control = point < 0x20 || (point >= 0x7F && point <= 0x9F);
        if (control && refused != Refused::nothing) return std::nullopt;
        if (refused == Refused::controlsAndBidi && isBidiControl(point)) return std::nullopt;
        at += length;
        ++characters;
    }
    return characters;
}

// The blank (0x20) is refused with the controls. Bytes of 0x80 and above fail whether char is
// signed (negative, so at most 0x20) or unsigned (at least 0x7F). Empty text passes.
bool isPrintableAscii(std::string_view text) {
    for (const char c : text)
        if (c <= 0x20 || c >= 0x7F) return false;
    return true;
}

// [Reading fields] A refusal ends the decoding of one message; it never leaves this file.

struct Refusal {
    // Becomes the message of the DecodeFailure, next to the op that decode adds.
    std::string message;
};

// Being noreturn lets readers such as receivers and departure end with a call to it instead of a
// return value.
[[noreturn]] void refuse(std::string message) { throw Refusal{std::move(message)}; }

std::string quoted(const char* key) { return std::string("\"") + key + "\""; }

// A key from the message goes back in the answer only when it is short and printable.
std::string fieldName(const std::string& key) {
    // A key of 33 bytes, or one with a blank in it, is reported just as "unknown field" or
    // "duplicate field".
    if (key.size() > maxRequestCharacters || !isPrintableAscii(key)) return "field";
    return "field \"" + key + "\"";
}

// Reads the fields of one message object and remembers which ones were read, so that a strict reader can
// refuse the ones it did not expect. A strict reader also holds nicknames to what the relay lets in; a
// lenient one (the client's) takes what a relay of another version may have let in, rather than lose its
// room over a name.
class FieldReader {
public:
    // Keeps a reference to the message, so the JSON object must outlive the reader. It must be an
    // object, which decode and members check beforehand.
    FieldReader(const Json& message, bool strict) : object(message), strict(strict) {}

    // Ask for each key once only: every call adds to `known`, and refuseUnknownFields compares its
    // length with the number of fields. A key recorded twice would make up for an unexpected one
    // and let it through.
    const Json& require(const char* key) {
        const auto found = object.find(key);
        if (found == object.end()) refuse("missing field " + quoted(key));
        known.push_back(key);
        return *found;
    }

    // For optional fields: null means the key is absent. A key present with the JSON value null is
    // still returned, and the type check that follows refuses it. The caller goes on with the
    // returned value through integerOf, not integer, which would record the key a second time.
    const Json* find(const char* key) {
        const auto found = object.find(key);
        if (found == object.end()) return nullptr;
        known.push_back(key);
        return &*found;
    }

    bool isStrict() const { return strict; }

    // "op" was read before the reader was made.
    void refuseUnknownFields() const {
        // Every recorded key was found in the object, and "op" is the one field not recorded, so
        // equal counts mean nothing is left over: {"op":"join","room":"AB12"} has 2 fields and 1
        // recorded key. Only when the counts differ does the loop look for the field to name.
        if (object.size() == known.size() + 1) return;
        for (const auto& [key, value] : object.items()) {
            (void)value;
            if (key == "op" || std::find(known.begin(), known.end(), key) != known.end()) continue;
            refuse("unknown " + fieldName(key));
        }
    }

    std::string text(const char* key) {
        const Json& value = require(key);
        if (!value.is_string()) refuse(quoted(key) + " must be a text");
        return value.get<std::string>();
    }

    std::int64_t integer(const char* key, std::int64_t least, std::int64_t most) {
        return integerOf(require(key), key, least, most);
    }

    bool boolean(const char* key) {
        const Json& value = require(key);
        if (!value.is_boolean()) refuse(quoted(key) + " must be true or false");
        return value.get<bool>();
    }

    // Static, so that it also serves values fetched with find and the number in "data". A number
    // written with a fraction or an exponent, even 5.0, is not an integer to the parser and is
    // refused.
    static std::int64_t integerOf(const Json& value, const char* key, std::int64_t least, std::int64_t most) {
        const std::string range = " must be an integer from " + std::to_string(least) + " to " + std::to_string(most);
        if (!value.is_number_integer()) refuse(quoted(key) + range);
        // The parser stores integers without a minus sign as unsigned, so this is the usual path
        // and the signed one below serves negative numbers.
        if (value.is_number_unsigned()) {
            const auto number = value.get<std::uint64_t>();
            // Compared as unsigned before the cast: 18446744073709551615 would turn into -1 if
            // cast first. This needs `most` to be zero or more, as a negative one would become a
            // huge limit.
            if (number > static_cast<std::uint64_t>(most)) refuse(quoted(key) + range);
            const auto result = static_cast<std::int64_t>(number);
            if (result < least) refuse(quoted(key) + range);
            return result;
        }
        const auto number = value.get<std::int64_t>();
        if (number < least || number > most) refuse(quoted(key) + range);
        return number;
    }

private:
    // A reference, not a copy: the values returned by require and find point into the message
    // itself.
    const Json& object;
    const bool strict;
    std::vector<std::string_view> known;  // the keys asked for, which are the code's own literals
};

std::string roomName(FieldReader& fields) {
    std::string room = fields.text("room");
    if (!isValidRoomName(room)) refuse("\"room\" must be 1 to 32 of A-Z and 0-9");
    return room;
}

// The limit is on characters, so 32 times "é" passes with 64 bytes. An empty nickname passes as
// well. The strict rule here is the one isValidNickname applies; keep the two alike, or a name
// checked before sending could be refused on arrival.
std::string nickname(FieldReader& fields) {
    std::string name = fields.text("nickname");
    const auto characters =
        countCharacters(name, fields.isStrict() ? Refused::controlsAndBidi : Refused::controls);
    if (!characters || *characters > maxNicknameCharacters)
        refuse("\"nickname\" must be at most 32 characters, none of them control or text direction characters");
    return name;
}

// Actor numbers start at 1; 0 and negative numbers are refused, and the upper bound makes the
// narrowing to int lossless.
int actor(FieldReader& fields, const char* key) { return static_cast<int>(fields.integer(key, 1, int32Max)); }

Receivers receivers(FieldReader& fields) {
    const std::string to = fields.text("to");
    if (to == "all") return Receivers::all;
    if (to == "others") return Receivers::others;
    if (to == "host") return Receivers::host;
    refuse("\"to\" must be \"all\", \"others\" or \"host\"");
}

// Null, an integer and a list map to the three alternatives of EventPayload, and payloadJson is
// the way back. An empty list stays a list and does not turn into null.
EventPayload payload(FieldReader& fields) {
    const Json& data = fields.require("data");
    if (data.is_null()) return std::monostate{};
    // A fraction such as 1.5 also comes this way, as is_number accepts it, and integerOf then
    // refuses it with the int32 range in its message.
    if (data.is_number()) return static_cast<std::int32_t>(FieldReader::integerOf(data, "data", int32Min, int32Max));
    if (!data.is_array()) refuse("\"data\" must be null, an integer or a list of texts");
    // Checked before the reserve and the loop, so an overlong list costs neither memory nor text
    // checks.
    if (data.size() > maxEventTexts) refuse("\"data\" holds more than 128 texts");
    std::vector<std::string> texts;
    texts.reserve(data.size());
    for (const Json& item : data) {
        if (!item.is_string()) refuse("\"data\" must be null, an integer or a list of texts");
        // Taken by reference, so a text is copied only once it has passed the check.
        const auto& text = item.get_ref<const std::string&>();
        const auto characters = countCharacters(text, Refused::nothing);
        if (!characters || *characters > maxEventTextCharacters) refuse("a text of \"data\" is longer than 64 characters");
        texts.push_back(text);
    }
    return texts;
}

// A value that is no text compares unequal to all three words and ends in the refusal, so no type
// check is needed first.
Departure departure(const Json& value) {
    if (value == "left") return Departure::left;
    if (value == "dropped") return Departure::dropped;
    if (value == "expired") return Departure::expired;
    refuse("\"reason\" must be \"left\", \"dropped\" or \"expired\"");
}

int eventCode(FieldReader& fields) { return static_cast<int>(fields.integer("code", minEventCode, maxEventCode)); }

// [Client messages]

ClientMessage readClientMessage(const std::string& op, FieldReader& fields) {
    // The order of the reads in each branch decides which refusal is reported when several fields
    // are wrong: here a bad version is named before a bad nickname.
    if (op == "hello") {
        Hello hello;
        hello.version = fields.text("version");
        if (!isValidVersion(hello.version)) refuse("\"version\" must be 1 to 32 printable characters without blanks");
        hello.nickname = nickname(fields);
        // A hello without "protocol" is accepted and leaves the member as Hello initialises it.
        if (const Json* protocol = fields.find("protocol"))
            hello.protocol = static_cast<int>(FieldReader::integerOf(*protocol, "protocol", 1, int32Max));
        return hello;
    }
    if (op == "nickname") return SetNickname{nickname(fields)};
    if (op == "create") {
        CreateRoom create;
        create.room = roomName(fields);
        create.maxPlayers = static_cast<int>(fields.integer("maxPlayers", minMaxPlayers, maxMaxPlayers));
        // The largest time-to-live, 2147483647 ms, is a little under 25 days. Zero is allowed.
        create.playerTtlMs = fields.integer("playerTtlMs", 0, int32Max);
        create.emptyRoomTtlMs = fields.integer("emptyRoomTtlMs", 0, int32Max);
        return create;
    }
    if (op == "join") return JoinRoom{roomName(fields)};
    if (op == "rejoin") {
        RejoinRoom rejoin;
        rejoin.room = roomName(fields);
        rejoin.token = fields.text("token");
        if (!isValidToken(rejoin.token)) refuse("\"token\" must be 32 lower-case hexadecimal digits");
        // Absent and 0 are kept apart: without the field lastSeq stays unset, while 0 is a value
        // of its own. Encoding keeps the difference by leaving out an unset one.
        if (const Json* lastSeq = fields.find("lastSeq"))
            rejoin.lastSeq = FieldReader::integerOf(*lastSeq, "lastSeq", 0, maxEventSeq);
        return rejoin;
    }
    if (op == "leave") return LeaveRoom{fields.boolean("inactive")};
    if (op == "event") {
        SendEvent event;
        event.code = eventCode(fields);
        event.to = receivers(fields);
        event.data = payload(fields);
        return event;
    }
    if (op == "screen") {
        LoadScreen screen{fields.text("name")};
        if (!isValidScreenName(screen.name)) refuse("\"name\" must be 1 to 64 of A-Z, a-z, 0-9, '_', '-' and '.'");
        return screen;
    }
    refuse("unknown op");
}

// [Relay messages]

std::vector<RoomMember> members(FieldReader& fields) {
    // The list may be empty. One bad member refuses the whole message, so a caller never gets part
    // of a list.
    const Json& list = fields.require("members");
    if (!list.is_array() || list.size() > static_cast<std::size_t>(maxMaxPlayers))
        refuse("\"members\" must be a list of at most 16 members");
    std::vector<RoomMember> result;
    for (const Json& item : list) {
        if (!item.is_object()) refuse("a member must be an object");
        // Each member has a reader of its own because the recorded keys belong to one object;
        // strictness is handed on, as it decides the nickname rule.
        FieldReader member(item, fields.isStrict());
        // Braced initialisation runs from left to right, so a bad actor is reported before a bad
        // nickname.
        RoomMember read{actor(member, "actor"), nickname(member), member.boolean("active"), std::nullopt};
        if (const Json* ttl = member.find("ttlMs")) read.ttlMs = FieldReader::integerOf(*ttl, "ttlMs", 0, maxTtlMs);
        result.push_back(std::move(read));
    }
    return result;
}

ServerMessage readServerMessage(const std::string& op, FieldReader& fields) {
    if (op == "welcome") {
        Welcome welcome;
        welcome.token = fields.text("token");
        if (!isValidToken(welcome.token)) refuse("\"token\" must be 32 lower-case hexadecimal digits");
        welcome.protocol = static_cast<int>(fields.integer("protocol", 1, int32Max));
        return welcome;
    }
    if (op == "joined") {
        Joined joined;
        joined.room = roomName(fields);
        joined.actor = actor(fields, "actor");
        joined.host = actor(fields, "host");
        joined.members = members(fields);
        joined.screen = fields.text("screen");
        // An empty screen name is accepted here, unlike in the "screen" message, where
        // isValidScreenName refuses it.
        if (!joined.screen.empty() && !isValidScreenName(joined.screen)) refuse("\"screen\" is not a screen name");
        // "seq" decides for all three fields: with it, "replayed" and "replayComplete" are
        // required; without it, `events` stays unset and the other two are not looked at.
        if (const Json* seq = fields.find("seq")) {
            JoinedEvents events;
            events.seq = FieldReader::integerOf(*seq, "seq", 0, maxEventSeq);
            events.replayed = static_cast<int>(fields.integer("replayed", 0, static_cast<std::int64_t>(maxKeptEvents)));
            events.replayComplete = fields.boolean("replayComplete");
            joined.events = events;
        }
        return joined;
    }
    if (op == "entered") {
        Entered entered;
        entered.actor = actor(fields, "actor");
        entered.nickname = nickname(fields);
        return entered;
    }
    if (op == "memberLeft") {
        MemberLeft left;
        left.actor = actor(fields, "actor");
        left.inactive = fields.boolean("inactive");
        if (const Json* ttl = fields.find("ttlMs")) left.ttlMs = FieldReader::integerOf(*ttl, "ttlMs", 0, maxTtlMs);
        if (const Json* reason = fields.find("reason")) left.reason = departure(*reason);
        return left;
    }
    if (op == "hostChanged") return HostChanged{actor(fields, "host")};
    if (op == "nickname") {
        NicknameChanged changed;
        changed.actor = actor(fields, "actor");
        changed.nickname = nickname(fields);
        return changed;
    }
    if (op == "event") {
        EventArrived event;
        event.code = eventCode(fields);
        event.from = actor(fields, "from");
        event.data = payload(fields);
        // An event's number starts at 1, while "seq" in joined and "lastSeq" in rejoin may be 0, a
        // value below that of any event.
        if (const Json* seq = fields.find("seq")) event.seq = FieldReader::integerOf(*seq, "seq", 1, maxEventSeq);
        return event;
    }
    if (op == "screen") {
        ScreenChanged screen{fields.text("name")};
        if (!isValidScreenName(screen.name)) refuse("\"name\" is not a screen name");
        return screen;
    }
    if (op == "left") return Left{};
    if (op == "redirect") {
        Redirect redirect;
        redirect.request = fields.text("request");
        // These are the requests that name a room, so "room" is required in every redirect.
        if (redirect.request != "create" && redirect.request != "join" && redirect.request != "rejoin")
            refuse("\"request\" must be \"create\", \"join\" or \"rejoin\"");
        redirect.room = roomName(fields);
        redirect.url = fields.text("url");
        // The length is checked first, so the address parser sees only bounded text. Its result is
        // used as a test only; the message keeps the address as text.
        if (redirect.url.size() > maxUrlCharacters || !parseServerAddress(redirect.url))
            refuse("\"url\" must be ws://HOST:PORT or wss://HOST:PORT");
        return redirect;
    }
    if (op == "error") {
        Error error;
        error.request = fields.text("request");
        // Empty is allowed, since decode itself reports an empty request when it cannot read an op
        // it may repeat.
        if (!error.request.empty() && (error.request.size() > maxRequestCharacters || !isPrintableAscii(error.request)))
            refuse("\"request\" is not an op");
        error.code = static_cast<int>(fields.integer("code", int32Min, int32Max));
        error.message = fields.text("message");
        const auto characters = countCharacters(error.message, Refused::controls);
        if (!characters || *characters > maxMessageTextCharacters) refuse("\"message\" is longer than 200 characters");
        return error;
    }
    refuse("unknown op");
}

// [Decoding]

// The parser keeps the last of two equal keys in one object; what the sender meant by the first is lost, and
// two readers of the same text may disagree. The keys of every open object are watched as they are parsed,
// and the first key seen twice is remembered.
class DuplicateWatch {
public:
    // Called by the parser as it goes. One set of keys per open object, innermost last, means the
    // same key at different depths is no duplicate: {"a":{"b":1},"b":2} passes, {"b":1,"b":2} does
    // not. Returning true keeps the parsed value; false would drop it from the result.
    bool operator()(int, Json::parse_event_t event, const Json& parsed) {
        switch (event) {
            case Json::parse_event_t::object_start: open.emplace_back(); break;
            case Json::parse_event_t::object_end: open.pop_back(); break;
            case Json::parse_event_t::key:
                // The insert stands first so that each key enters the set even after a duplicate
                // was found; the second test keeps the first one from being overwritten.
                if (!open.back().insert(parsed.get_ref<const std::string&>()).second && !duplicate)
                    duplicate = parsed.get<std::string>();
                break;
            default: break;
        }
        return true;
    }

    // Set at most once, and only complete when the parse has ended.
    std::optional<std::string> duplicate;

private:
    std::vector<std::set<std::string>> open;
};

// The failures found before the op is known carry an empty request; later ones name it. For
// {"op":"join","room":"ab"} the room reader refuses the lower-case name, and the result is a
// DecodeFailure with the request "join".
template <typename Message, typename Read>
Decoded<Message> decode(std::string_view text, bool strict, Read read) {
    // Comes before the parse, which bounds the work and memory one message can cost.
    if (text.size() > maxMessageBytes) return DecodeFailure{"", "message longer than 4096 bytes"};
    DuplicateWatch watch;
    // Passed by std::ref because the parser takes its callback as a std::function, which would
    // copy the watch, and the duplicate would be noted in the copy and lost. The last argument
    // turns parse exceptions off: a syntax error gives a discarded value, tested next.
    const Json message = Json::parse(text.begin(), text.end(), std::ref(watch), false);
    if (message.is_discarded()) return DecodeFailure{"", "not JSON"};
    if (!message.is_object()) return DecodeFailure{"", "not a JSON object"};
    // Tested before "op" is read: with two of them the parsed object holds only the last, so the
    // message cannot be put down to either request.
    if (watch.duplicate && *watch.duplicate == "op") return DecodeFailure{"", "duplicate field \"op\""};
    const auto op = message.find("op");
    if (op == message.end() || !op->is_string()) return DecodeFailure{"", "missing \"op\""};
    const auto& name = op->get_ref<const std::string&>();
    // The op goes back in error answers, so only a short printable one is repeated.
    const std::string request = name.size() <= maxRequestCharacters && isPrintableAscii(name) ? name : "";
    // Applies to nested objects too, and to both directions: the lenient reader forgives unknown
    // fields but not repeated ones.
    if (watch.duplicate) return DecodeFailure{request, "duplicate " + fieldName(*watch.duplicate)};
    try {
        FieldReader fields(message, strict);
        Message decoded = read(name, fields);
        // Has to follow the read, which is what records the expected keys; earlier, every field
        // would look unknown.
        if (strict) fields.refuseUnknownFields();
        return decoded;
    } catch (const Refusal& refusal) {
        return DecodeFailure{request, refusal.message};
    }
}

// [Encoding]

OrderedJson payloadJson(const EventPayload& data) {
    // The empty alternative falls through to the end and is written as null.
    if (const auto* number = std::get_if<std::int32_t>(&data)) return *number;
    if (const auto* texts = std::get_if<std::vector<std::string>>(&data)) return *texts;
    return nullptr;
}

// An ordered object keeps the keys as they were added, so "op" leads the text and the fields
// follow in the order of the lambdas below.
OrderedJson withOp(const char* op) {
    OrderedJson object = OrderedJson::object();
    object["op"] = op;
    return object;
}

std::string text(const OrderedJson& object) {
    // Our own texts are checked where they enter; replacing bad bytes keeps a slip from throwing here.
    return object.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

}  // namespace

// [Field checks]

bool isValidRoomName(std::string_view room) {
    // The size is in bytes, which here equals characters, as the allowed ones are all ASCII; any
    // byte of a longer sequence fails the loop.
    if (room.empty() || room.size() > maxRoomNameCharacters) return false;
    for (const char c : room)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

// Applies the strict rule, with text direction characters refused, whichever side asks.
bool isValidNickname(std::string_view nickname) {
    const auto characters = countCharacters(nickname, Refused::controlsAndBidi);
    return characters && *characters <= maxNicknameCharacters;
}

bool isValidVersion(std::string_view version) {
    return !version.empty() && version.size() <= maxVersionCharacters && isPrintableAscii(version);
}

// Empty is refused here, so a reader that allows an empty name tests for it before the call.
bool isValidScreenName(std::string_view name) {
    if (name.empty() || name.size() > maxScreenNameCharacters) return false;
    for (const char c : name) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                             c == '-' || c == '.';
        if (!allowed) return false;
    }
    return true;
}

// The length must match exactly and upper-case digits are refused, so a token has a single
// spelling and can be compared as text.
bool isValidToken(std::string_view token) {
    if (token.size() != tokenHexDigits) return false;
    for (const char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Strict: a field the op does not define refuses the message.
Decoded<ClientMessage> decodeClientMessage(std::string_view text) {
    return decode<ClientMessage>(text, true, readClientMessage);
}

// Lenient: unknown fields are ignored, so a relay may add some without breaking this reader.
Decoded<ServerMessage> decodeServerMessage(std::string_view text) {
    return decode<ServerMessage>(text, false, readServerMessage);
}

// Values are written as they stand, so the caller has to hold them to the limits that
// decodeClientMessage checks. A message type without a lambda here does not compile.
std::string encode(const ClientMessage& message) {
    OrderedJson object = withOp(opName(message));
    std::visit(Overloaded{
                   [&](const Hello& m) {
                       object["version"] = m.version;
                       object["nickname"] = m.nickname;
                       object["protocol"] = m.protocol;
                   },
                   [&](const SetNickname& m) { object["nickname"] = m.nickname; },
                   [&](const CreateRoom& m) {
                       object["room"] = m.room;
                       object["maxPlayers"] = m.maxPlayers;
                       object["playerTtlMs"] = m.playerTtlMs;
                       object["emptyRoomTtlMs"] = m.emptyRoomTtlMs;
                   },
                   [&](const JoinRoom& m) { object["room"] = m.room; },
                   [&](const RejoinRoom& m) {
                       object["room"] = m.room;
                       object["token"] = m.token;
                       // Optional fields are left out when unset, never written as null, because
                       // the integer check on the other side would refuse a null.
                       if (m.lastSeq) object["lastSeq"] = *m.lastSeq;
                   },
                   [&](const LeaveRoom& m) { object["inactive"] = m.inactive; },
                   [&](const SendEvent& m) {
                       object["code"] = m.code;
                       object["to"] = receiversName(m.to);
                       object["data"] = payloadJson(m.data);
                   },
                   [&](const LoadScreen& m) { object["name"] = m.name; },
               },
               message);
    return text(object);
}

std::string encode(const ServerMessage& message) {
    OrderedJson object = withOp(opName(message));
    std::visit(Overloaded{
                   [&](const Welcome& m) {
                       object["token"] = m.token;
                       object["protocol"] = m.protocol;
                   },
                   [&](const Joined& m) {
                       object["room"] = m.room;
                       object["actor"] = m.actor;
                       object["host"] = m.host;
                       OrderedJson list = OrderedJson::array();
                       for (const RoomMember& member : m.members) {
                           OrderedJson entry = OrderedJson::object();
                           entry["actor"] = member.actor;
                           entry["nickname"] = member.nickname;
                           entry["active"] = member.active;
                           if (member.ttlMs) entry["ttlMs"] = *member.ttlMs;
                           list.push_back(std::move(entry));
                       }
                       object["members"] = std::move(list);
                       object["screen"] = m.screen;
                       // The three go out together or not at all, as the reader requires the other
                       // two once it sees "seq".
                       if (m.events) {
                           object["seq"] = m.events->seq;
                           object["replayed"] = m.events->replayed;
                           object["replayComplete"] = m.events->replayComplete;
                       }
                   },
                   [&](const Entered& m) {
                       object["actor"] = m.actor;
                       object["nickname"] = m.nickname;
                   },
                   [&](const MemberLeft& m) {
                       object["actor"] = m.actor;
                       object["inactive"] = m.inactive;
                       if (m.ttlMs) object["ttlMs"] = *m.ttlMs;
                       // The names written here must be the three words that departure accepts.
                       if (m.reason) object["reason"] = departureName(*m.reason);
                   },
                   [&](const HostChanged& m) { object["host"] = m.host; },
                   [&](const NicknameChanged& m) {
                       object["actor"] = m.actor;
                       object["nickname"] = m.nickname;
                   },
                   [&](const EventArrived& m) {
                       object["code"] = m.code;
                       object["from"] = m.from;
                       object["data"] = payloadJson(m.data);
                       if (m.seq) object["seq"] = *m.seq;
                   },
                   [&](const ScreenChanged& m) { object["name"] = m.name; },
                   [&](const Left&) {},
                   [&](const Error& m) {
                       object["request"] = m.request;
                       object["code"] = m.code;
                       object["message"] = m.message;
                   },
                   [&](const Redirect& m) {
                       object["request"] = m.request;
                       object["room"] = m.room;
                       object["url"] = m.url;
                   },
               },
               message);
    return text(object);
}

}  // namespace net::wire
