// Server addresses as people write them: ws://HOST:PORT, IPv6 in brackets, nothing else.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "net/wire/ServerAddress.h"

namespace {

using namespace net::wire;

TEST(ServerAddress, ParsesWebSocketUrls) {
    const struct {
        const char* url;
        std::optional<std::string> hostHeader;
    } cases[] = {
        {"ws://127.0.0.1:4121", "127.0.0.1:4121"},
        {"ws://localhost:80/", "localhost:80"},
        {"ws://[::1]:9000", "[::1]:9000"},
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
        EXPECT_EQ(address ? std::optional(address->hostHeader()) : std::nullopt, c.hostHeader) << c.url;
    }
}

}  // namespace
