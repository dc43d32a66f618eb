#pragma once
// The limit of a message holds for what a client receives, and an event grows on its way through the relay:
// `to` goes, `from` and (from version 2) `seq` come. So an event is judged by the largest text any receiver
// could get for it: every protocol's form, with `from` and `seq` at the largest values the protocol allows.
// That size depends on the event alone, never on the room it is sent in, so the same event is always
// taken or always refused, and a client can work it out before it sends.
//
// Working it out means writing the event once more. Most events are far from the limit, and for them there
// is a cheaper answer: the codec writes JSON without blanks and with only the escapes JSON requires, so no
// field it writes is longer than the sender could have written it, and the event grows by no more than the
// growth of an event whose fields are all as short as they can be.

#include <cstddef>
#include <cstdint>
#include <limits>

#include "net/wire/Messages.h"

namespace relay {

// The largest actor number a client reads in `from`.
inline constexpr int largestActor = std::numeric_limits<std::int32_t>::max();

// The bytes of the largest form in which the relay could pass this event on.
std::size_t largestRelayedBytes(const net::wire::SendEvent& event);

// How many bytes an event's message may gain on its way at most: an event that came as N bytes is passed on
// as at most N plus this many.
std::size_t largestGrowth();

}  // namespace relay
