#pragma once
// The plain HTTP side of the relay's one port: what a request gets, decided from its method, target and
// whether it asks for a WebSocket. The session does the reading and writing.

#include <string>
#include <string_view>

namespace relay {

enum class HttpRoute {
    roomProtocol,  // a WebSocket upgrade of "/"
    metrics,       // GET /metrics
    health,        // GET /healthz
    notFound,      // everything else
};

HttpRoute routeOf(std::string_view method, std::string_view target, bool isWebSocketUpgrade);

// Requests never carry more than this much header; a body is refused.
inline constexpr std::size_t maxHttpHeaderBytes = 8 * 1024;

struct HttpAnswer {
    unsigned status = 404;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body = "not found\n";
};

inline constexpr const char* metricsContentType = "text/plain; version=0.0.4";

}  // namespace relay
