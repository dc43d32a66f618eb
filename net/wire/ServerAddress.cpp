/*
 * Turns a server address into text, and text back into an address. Reading strips the text from
 * the outside in: scheme, one closing slash, host, then port. The first part that does not fit
 * ends the parse with nothing, so a caller gets a whole address or none.
 */
#include "net/wire/ServerAddress.h"

#include <charconv>

namespace net::wire {

std::string ServerAddress::hostHeader() const {
    // The parser refuses a colon outside brackets, so one in the host means IPv6; the brackets
    // keep it apart from the port's colon, as in "[::1]:4121".
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::string ServerAddress::url() const { return (secure ? "wss://" : "ws://") + hostHeader(); }

std::optional<ServerAddress> parseServerAddress(std::string_view url) {
    ServerAddress address;
    constexpr std::string_view plain = "ws://";
    constexpr std::string_view secure = "wss://";
    if (url.starts_with(plain)) {
        url.remove_prefix(plain.size());
    } else if (url.starts_with(secure)) {
        url.remove_prefix(secure.size());
        address.secure = true;
    } else {
        return std::nullopt;
    }
    if (url.ends_with('/')) url.remove_suffix(1);

    std::string_view portText;
    if (url.starts_with('[')) {
        const std::size_t close = url.find(']');
        // The size test stands before the index, so "[::1]" with no port is refused without
        // reading past its end.
        if (close == std::string_view::npos || close + 1 >= url.size() || url[close + 1] != ':') return std::nullopt;
        address.host = std::string(url.substr(1, close - 1));
        portText = url.substr(close + 2);
    } else {
        const std::size_t colon = url.rfind(':');
        if (colon == std::string_view::npos) return std::nullopt;
        address.host = std::string(url.substr(0, colon));
        portText = url.substr(colon + 1);
        if (address.host.find(':') != std::string::npos) return std::nullopt;  // IPv6 needs its brackets
    }
    if (address.host.empty() || address.host.find_first_of("/?#@") != std::string::npos) return std::nullopt;
    // A host comes from a person or, in a redirect, from a relay: either way only printable ASCII is a host.
    for (const char c : address.host)
        if (c <= ' ' || c >= 0x7F) return std::nullopt;

    unsigned port = 0;
    const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // The end test refuses "80x", where from_chars stops at the x; an empty port sets the error.
    // The range test must precede the cast, which would wrap 65536 to 0.
    if (error != std::errc() || end != portText.data() + portText.size() || port == 0 || port > 65535)
        return std::nullopt;
    address.port = static_cast<std::uint16_t>(port);
    return address;
}

}  // namespace net::wire
