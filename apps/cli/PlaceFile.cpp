/*
 * Keeps a player's place in an online room as a small JSON file and reads it back. Reading goes
 * through size-limited loading, parsing and a check of every field, and only then are the values
 * converted. The conversions rely on that order, since they handle no wrong type or bad address
 * themselves. The result tells three cases apart: a record, a reason for refusal, or neither when
 * there is no file.
 */
#include "apps/cli/PlaceFile.h"

#include <nlohmann/json.hpp>
#include <set>

#include "engine/AtomicFile.h"
#include "engine/ProfileFile.h"
#include "net/wire/Messages.h"
#include "net/wire/ServerAddress.h"

namespace cli {

namespace {

using Json = nlohmann::json;

bool isRoomName(const std::string& text) {
    if (text.empty() || text.size() > net::wire::maxRoomNameCharacters) return false;
    for (const char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

// Lower case only: a token with "AB" in it is refused although it is valid hexadecimal.
bool isToken(const std::string& text) {
    if (text.size() != net::wire::tokenHexDigits) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// What is wrong with the object, naming the field and never quoting it: the token is a secret.
std::string refusalOf(const Json& object) {
    if (!object.is_object()) return "it is no JSON object";
    const std::set<std::string> fields{"server", "room", "token", "lastSeq"};
    for (const auto& [key, value] : object.items())
        if (!fields.contains(key)) return "it has a field of another kind";
    // The set is walked in alphabetical order, so an empty object is reported as lacking
    // "lastSeq", not "server".
    for (const std::string& field : fields)
        if (!object.contains(field)) return "it has no \"" + field + "\"";
    const Json& server = object["server"];
    if (!server.is_string() || !net::wire::parseServerAddress(server.get<std::string>()))
        return "its \"server\" is no ws:// or wss:// address";
    if (!object["room"].is_string() || !isRoomName(object["room"].get<std::string>()))
        return "its \"room\" is no game code";
    if (!object["token"].is_string() || !isToken(object["token"].get<std::string>()))
        return "its \"token\" is not 32 hexadecimal digits";
    const Json& seq = object["lastSeq"];
    // JSON reads a number without sign or fraction as unsigned: a negative one, or 3.0, is no event number.
    if (!seq.is_number_unsigned() || seq.get<std::uint64_t>() > static_cast<std::uint64_t>(net::wire::maxEventSeq))
        return "its \"lastSeq\" is no event number";
    return {};
}

}  // namespace

PlaceFileRead readPlaceFile(const std::filesystem::path& file) {
    const engine::ProfileFileRead read = engine::readProfileFile(file, maxPlaceFileBytes);
    // An absent file is no error: both the record and the refusal stay empty, which callers must
    // tell from a refused file.
    if (read.outcome == engine::ProfileFileRead::Outcome::missing) return {};
    if (read.outcome == engine::ProfileFileRead::Outcome::refused) return {std::nullopt, read.reason};
    const std::string& text = read.text;

    // The false turns exceptions off, so malformed text comes back as a discarded value.
    const Json object = Json::parse(text, nullptr, false);
    if (object.is_discarded()) return {std::nullopt, "it is not JSON"};
    if (std::string refusal = refusalOf(object); !refusal.empty()) return {std::nullopt, std::move(refusal)};
    PlaceRecord record;
    // refusalOf has already parsed this address, so the optional holds a value. Storing url()
    // gives the record one spelling of the address, whatever form the file used.
    record.server = net::wire::parseServerAddress(object["server"].get<std::string>())->url();
    record.place.room = object["room"].get<std::string>();
    record.place.token = object["token"].get<std::string>();
    record.place.lastSeq = object["lastSeq"].get<std::int64_t>();
    return {std::move(record), {}};
}

// The record is written unchecked, so its fields must already have the form refusalOf accepts, or
// the next read refuses the file.
std::string writePlaceFile(const std::filesystem::path& file, const PlaceRecord& record) {
    const Json object{{"server", record.server},
                      {"room", record.place.room},
                      {"token", record.place.token},
                      {"lastSeq", record.place.lastSeq}};
    return engine::writeFileAtomically(file, object.dump() + "\n", 0600);
}

}  // namespace cli
