#pragma once
// Where the relay under load listens, as given on the command line: ws://HOST:PORT, with an optional "/".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace relayload {

struct RelayAddress {
    std::string host;  // as written, without the brackets of an IPv6 address
    std::uint16_t port = 0;

    // The Host header of the WebSocket handshake and of the metrics request.
    std::string hostHeader() const;
};

std::optional<RelayAddress> parseRelayAddress(std::string_view url);

}  // namespace relayload
