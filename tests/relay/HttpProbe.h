#pragma once
// Plain HTTP and plain TCP against the relay's port: the health and metrics pages, requests it must refuse,
// and connections that never get as far as a WebSocket. Each has a deadline, like TestClient.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace test {

struct HttpResponse {
    int status = 0;  // 0: the connection ended without a response
    std::string contentType;
    std::string body;
};

struct HttpOptions {
    std::size_t paddingBytes = 0;    // a header of this many characters besides the usual ones
    bool webSocketUpgrade = false;  // ask for a WebSocket, as a client would
};

HttpResponse httpGet(std::uint16_t port, const std::string& target, HttpOptions options = {});

// The value of one series ("pellandry_relay_rooms", `pellandry_relay_errors_total{code="-2"}`) in a
// Prometheus text page; nothing when the page has no such series.
std::optional<double> metricValue(const std::string& page, std::string_view series);

// Scrapes /metrics until `series` reads `value`; its last reading.
std::optional<double> waitForMetric(std::uint16_t port, std::string_view series, double value,
                                    std::chrono::milliseconds timeout);

// Connects over TCP and sends nothing; whether the relay ends the connection within `timeout`.
bool silentConnectionEndsWithin(std::uint16_t port, std::chrono::milliseconds timeout);

}  // namespace test
