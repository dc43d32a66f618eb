// Server addresses as people write them: ws://HOST:PORT or wss://HOST:PORT, IPv6 in brackets, nothing else.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "net/wire/ServerAddress.h"

namespace {

using namespace net::wire;

TEST(ServerAddress, ParsesWebSocketUrls) {
    // A row without a host header must be refused. The port is required and runs from 1 to 65535,
    // and it stays in the header even when it is the scheme's default, such as 80. A single
    // trailing slash is dropped, but a longer path is refused.
    const struct {
        const char* url;
        std::optional<std::string> hostHeader;
        bool secure = false;
    } cases[] = {
        {"ws://127.0.0.1:4121", "127.0.0.1:4121"},
        {"ws://localhost:80/", "localhost:80"},
        {"ws://[::1]:9000", "[::1]:9000"},
        {"wss://relay.example:443/", "relay.example:443", true},
        {"wss://[::1]:4121", "[::1]:4121", true},
        {"wss:/relay.example:443", std::nullopt},
        {"ws://rel\x01ay:4121", std::nullopt},
        {"ws://re lay:4121", std::nullopt},
        {"http://127.0.0.1:4121", std::nullopt},
        {"ws://127.0.0.1", std::nullopt},
        {"ws://127.0.0.1:0", std::nullopt},
        {"ws://127.0.0.1:65536", std::nullopt},
        {"ws://127.0.0.1:41x", std::nullopt},
        {"ws://:4121", std::nullopt},
        {"ws://::1:4121", std::nullopt},
        {"ws://127.0.0.1:4121/rooms", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<ServerAddress> address = parseServerAddress(c.url);
        // Turning a refusal into an empty optional lets one comparison cover both outcomes.
        EXPECT_EQ(address ? std::optional(address->hostHeader()) : std::nullopt, c.hostHeader) << c.url;
        // A refused address has nothing further to compare, and the lines below dereference it.
        if (!address) continue;
        EXPECT_EQ(address->secure, c.secure) << c.url;
        // What url() writes reads back to the same address.
        const std::optional<ServerAddress> again = parseServerAddress(address->url());
        // Stops the test before an empty result is dereferenced.
        ASSERT_TRUE(again) << address->url();
        EXPECT_EQ(again->hostHeader(), address->hostHeader());
        EXPECT_EQ(again->secure, address->secure);
    }
}

}  // namespace
