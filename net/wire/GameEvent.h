#pragma once
// The pieces of a game event as the room service carries them: a one-byte code, a payload of nothing,
// a 32-bit integer or a list of texts, and the member number of the sender. They are the wire's own values:
// the room service and the game take them from here.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace net {

using EventPayload = std::variant<std::monostate, std::int32_t, std::vector<std::string>>;

// Who receives an event: everyone in the room (the sender too), the host only, or everyone but the sender.
enum class Receivers { all, host, others };

// The sender number of an event that no member of the room sent.
inline constexpr int noSender = -1;

}  // namespace net
