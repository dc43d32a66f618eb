/*
 * Turns the text of listen and Redis addresses into structs and back, and checks the directory's
 * times against each other. Parsing gives nothing for text it refuses and logs nothing, so the
 * caller reports the error. The Redis parser strips its scheme and hands an address with a port to
 * the listen parser, so a change there reaches both.
 */
#include "relay/Settings.h"

#include <charconv>

namespace relay {

std::optional<ListenAddress> parseListenAddress(std::string_view text) {
    // The last colon splits off the port, so in "[::1]:4121" the colons of the address stay in the
    // host.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::string_view host = text.substr(0, colon);
    const std::string_view portText = text.substr(colon + 1);
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') return std::nullopt;
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string_view::npos) {
        return std::nullopt;  // a v6 address needs its brackets, else its last group would read as the port
    }
    unsigned port = 0;
    const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // Parsing must end exactly at the end of the text: "80x" stops early and is refused, as is
    // 65536. Port 0 passes.
    if (portText.empty() || error != std::errc{} || end != portText.data() + portText.size() || port > 65535)
        return std::nullopt;
    return ListenAddress{std::string(host), static_cast<std::uint16_t>(port)};
}

std::string listenAddressText(const ListenAddress& address) {
    const bool v6 = address.host.find(':') != std::string::npos;
    return (v6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port);
}

std::optional<RedisAddress> parseRedisAddress(std::string_view url) {
    constexpr std::string_view scheme = "redis://";
    if (!url.starts_with(scheme)) return std::nullopt;
    url.remove_prefix(scheme.size());
    if (url.ends_with('/')) url.remove_suffix(1);
    const bool bracketed = url.starts_with('[');
    const std::size_t close = bracketed ? url.find(']') : 0;
    if (bracketed && close == std::string_view::npos) return std::nullopt;
    // The search starts at the closing bracket, so for "[::1]" it finds no colon and the default
    // port applies.
    const std::size_t colon = url.find(':', close);
    if (!bracketed && colon == std::string_view::npos) {
        if (url.empty() || url.find_first_of("/?#@[] ") != std::string_view::npos) return std::nullopt;
        return RedisAddress{std::string(url), 6379};
    }
    if (bracketed && colon == std::string_view::npos) {
        if (close + 1 != url.size()) return std::nullopt;
        return RedisAddress{std::string(url.substr(1, close - 1)), 6379};
    }
    // Stricter than for listening: port 0 is no port to connect to, and a user name or path in the
    // host is refused.
    if (auto address = parseListenAddress(url); address && !address->host.empty() && address->port != 0 &&
                                                address->host.find_first_of("/?#@ ") == std::string::npos)
        return RedisAddress{address->host, address->port};
    return std::nullopt;
}

std::optional<std::string> directoryTimesProblem(const Settings& settings) {
    // With a liveness of 2000 ms, 500 ms passes (1500) and 700 ms does not (2100).
    if (settings.directoryHeartbeat * 3 > settings.directoryLiveness)
        return "the directory heartbeat (" + std::to_string(settings.directoryHeartbeat.count()) +
               " ms) must be at most a third of its liveness (" + std::to_string(settings.directoryLiveness.count()) +
               " ms)";
    return std::nullopt;
}

}  // namespace relay
