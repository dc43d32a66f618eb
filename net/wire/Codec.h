#pragma once
// The JSON codec of the room protocol. Encoding writes "op" first and then the message's fields. Decoding
// treats the text as hostile: it must be one JSON object of at most maxMessageBytes, in UTF-8, with a known
// "op" and exactly the fields that op takes, none of them twice, each of the right type and within its
// limits. Anything else is a DecodeFailure that says what was wrong, and nothing of the message is kept.
//
// The relay decodes client messages strictly: an unknown field is refused. The client decodes relay
// messages leniently about fields it does not know (a newer relay may add some), and strictly about the
// ones it does, except that it takes a nickname with text direction characters (an older relay let them in).

#include <string>
#include <string_view>
#include <variant>

#include "net/wire/Messages.h"

namespace net::wire {

struct DecodeFailure {
    std::string request;  // the op, when one could be read; else empty
    std::string message;  // what was wrong, for the error answer and the log
};

template <typename Message>
using Decoded = std::variant<Message, DecodeFailure>;

std::string encode(const ClientMessage& message);
std::string encode(const ServerMessage& message);

Decoded<ClientMessage> decodeClientMessage(std::string_view text);
Decoded<ServerMessage> decodeServerMessage(std::string_view text);

// [Field checks] shared with those who build messages, so nothing is sent that the other side refuses.
bool isValidRoomName(std::string_view room);
// 0 to 32 characters of UTF-8, no control characters, none of U+202A-U+202E and U+2066-U+2069 (the embeddings,
// overrides and isolates that turn the text around them, and so what the other player reads)
bool isValidNickname(std::string_view nickname);
bool isValidVersion(std::string_view version);
bool isValidScreenName(std::string_view name);
bool isValidToken(std::string_view token);  // 32 lower-case hexadecimal digits

}  // namespace net::wire
