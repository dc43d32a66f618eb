// The room protocol's decoders under libFuzzer. Every input goes to both, the relay's (client messages) and the
// client's (relay messages), and each must hold, or the run aborts and libFuzzer keeps the input:
//   - it never crashes, throws or does anything undefined (AddressSanitizer and UBSan watch);
//   - a text longer than maxMessageBytes never decodes;
//   - a message that decodes keeps every limit of Messages.h (checked by WireChecks, not by the codec);
//   - it encodes again to at most maxMessageBytes, and that text decodes to an equal message.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz/WireChecks.h"
#include "net/wire/Codec.h"

namespace {

using namespace net::wire;

[[noreturn]] void fail(const char* decoder, const std::string& what, std::string_view input, std::string_view encoded = {}) {
    std::fprintf(stderr, "%s decoder: %s\n  input (%zu bytes): %.*s\n", decoder, what.c_str(), input.size(),
                 static_cast<int>(input.size()), input.data());
    if (!encoded.empty())
        std::fprintf(stderr, "  encoded again: %.*s\n", static_cast<int>(encoded.size()), encoded.data());
    std::abort();
}

template <typename Message>
void check(const char* decoder, Decoded<Message> (*decode)(std::string_view), std::string_view input) {
    const Decoded<Message> decoded = decode(input);
    const auto* message = std::get_if<Message>(&decoded);
    if (message == nullptr) return;
    if (input.size() > maxMessageBytes) fail(decoder, "decoded a text longer than maxMessageBytes", input);

    if (const std::string broken = fuzz::limitBroken(*message); !broken.empty()) fail(decoder, broken, input);

    const std::string encoded = encode(*message);
    if (encoded.size() > maxMessageBytes) fail(decoder, "encoded again to more than maxMessageBytes", input, encoded);
    const Decoded<Message> again = decode(encoded);
    if (const auto* failure = std::get_if<DecodeFailure>(&again))
        fail(decoder, "its own encoding does not decode: " + failure->message, input, encoded);
    if (!fuzz::sameMessage(*message, std::get<Message>(again)))
        fail(decoder, "its own encoding decodes to another message", input, encoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    check<ClientMessage>("client message", decodeClientMessage, input);
    check<ServerMessage>("relay message", decodeServerMessage, input);
    return 0;
}
