#pragma once
// The limit of a message holds for what a client receives, and an event grows on its way through the relay:
// `to` goes, `from` and (from version 2) `seq` come. So an event is judged by the largest text any receiver
// could get for it: every protocol's form, with `from` and `seq` at the largest values the protocol allows.
// That size depends on the event alone, never on the room it is sent in, so the same event is always
// taken or always refused, and a client can work it out before it sends.

#include <cstddef>
#include <cstdint>
#include <limits>

#include "net/wire/Messages.h"

namespace relay {

// The largest actor number a client reads in `from`.
inline constexpr int largestActor = std::numeric_limits<std::int32_t>::max();

// The bytes of the largest form in which the relay could pass this event on.
std::size_t largestRelayedBytes(const net::wire::SendEvent& event);

}  // namespace relay
