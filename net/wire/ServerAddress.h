#pragma once
// Where a room server listens, as a person writes it: ws://HOST:PORT or wss://HOST:PORT (TLS), with an
// optional "/". The game, its command-line tools, the load tool and a relay's redirect all read server
// addresses through this one parser.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace net::wire {

struct ServerAddress {
    std::string host;  // as written, without the brackets of an IPv6 address
    std::uint16_t port = 0;
    bool secure = false;  // wss://: TLS under the WebSocket

    // The Host header of the WebSocket handshake and of an HTTP request.
    std::string hostHeader() const;
    // "ws://HOST:PORT" or "wss://HOST:PORT": what parseServerAddress reads back to this address.
    std::string url() const;
};

// Nothing when the text is not such an address.
std::optional<ServerAddress> parseServerAddress(std::string_view url);

inline constexpr const char* serverAddressForm = "ws://HOST:PORT or wss://HOST:PORT, such as ws://127.0.0.1:4121";

}  // namespace net::wire
