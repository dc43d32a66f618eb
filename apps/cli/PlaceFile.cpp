#include "apps/cli/PlaceFile.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

#include "engine/AtomicFile.h"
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
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    if (status.type() == std::filesystem::file_type::not_found) return {};
    if (error) return {std::nullopt, "it cannot be looked at: " + error.message()};
    if (status.type() != std::filesystem::file_type::regular) return {std::nullopt, "it is not a regular file"};

    std::ifstream in(file, std::ios::binary);
    if (!in) return {std::nullopt, "it cannot be read"};
    std::string text;
    text.resize(maxPlaceFileBytes + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) return {std::nullopt, "it cannot be read"};
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > maxPlaceFileBytes)
        return {std::nullopt, "it is larger than " + std::to_string(maxPlaceFileBytes) + " bytes"};

    const Json object = Json::parse(text, nullptr, false);
    if (object.is_discarded()) return {std::nullopt, "it is not JSON"};
    if (std::string refusal = refusalOf(object); !refusal.empty()) return {std::nullopt, std::move(refusal)};
    PlaceRecord record;
    record.server = net::wire::parseServerAddress(object["server"].get<std::string>())->url();
    record.place.room = object["room"].get<std::string>();
    record.place.token = object["token"].get<std::string>();
    record.place.lastSeq = object["lastSeq"].get<std::int64_t>();
    return {std::move(record), {}};
}

std::string writePlaceFile(const std::filesystem::path& file, const PlaceRecord& record) {
    const Json object{{"server", record.server},
                      {"room", record.place.room},
                      {"token", record.place.token},
                      {"lastSeq", record.place.lastSeq}};
    return engine::writeFileAtomically(file, object.dump() + "\n", 0600);
}

}  // namespace cli
