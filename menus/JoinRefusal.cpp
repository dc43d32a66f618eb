#include "menus/JoinRefusal.h"

#include <optional>

#include "net/RoomListener.h"

namespace menus {

namespace {

// The seconds of "kept for N s" in the relay's message of a full room; the text comes from the network,
// so only a short run of digits is believed.
std::optional<std::string> keptSecondsIn(std::string_view message) {
    constexpr std::string_view before = "kept for ";
    const std::size_t at = message.find(before);
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view rest = message.substr(at + before.size());
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    if (digits == 0 || digits > 7 || rest.substr(digits, 2) != " s") return std::nullopt;
    return std::string(rest.substr(0, digits));
}

}  // namespace

std::string joinRefusalCause(short code, std::string_view relayMessage) {
    switch (code) {
        case net::errorRoomFull:
            if (const auto seconds = keptSecondsIn(relayMessage))
                return "the room is full: a player's place is kept for " + *seconds + " s";
            return "the room is full";
        case net::errorGameDoesNotExist: return "no room has that code";
        case net::errorMaxConcurrentUsers: return "the room server is at capacity";
        case net::errorTooManyFailedJoins: return "too many failed joins from this address: wait a minute";
        case net::errorInvalidRequest: return "the room server refused the request";
        case net::errorNotConnected: return "not connected to the room server";
        default: return "the room server's error " + std::to_string(code);
    }
}

}  // namespace menus
