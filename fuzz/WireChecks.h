#pragma once
// What the fuzzer holds a decoded message to, written apart from the codec so that a fault in the codec's
// own checks cannot hide itself: the limits of Messages.h (and docs/protocol.md) restated, and a field by
// field equality of messages, which the message types do not define.

#include <string>

#include "net/wire/Messages.h"

namespace fuzz {

// The first limit the message breaks, said in words; empty when it keeps every one.
std::string limitBroken(const net::wire::ClientMessage& message);
std::string limitBroken(const net::wire::ServerMessage& message);

bool sameMessage(const net::wire::ClientMessage& a, const net::wire::ClientMessage& b);
bool sameMessage(const net::wire::ServerMessage& a, const net::wire::ServerMessage& b);

}  // namespace fuzz
