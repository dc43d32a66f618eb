#pragma once
// The plain HTTP side of the relay's one port: what a request gets, decided from its method, target and
// whether it asks for a WebSocket. The session does the reading and writing.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "relay/OpenBeneath.h"

namespace relay {

enum class HttpRoute {
    roomProtocol,  // a WebSocket upgrade of "/"
    metrics,       // GET /metrics
    health,        // GET /healthz
    webFile,       // any other path that is no WebSocket upgrade, on a relay with a web root
    notFound,      // everything else
};

HttpRoute routeOf(std::string_view method, std::string_view target, bool isWebSocketUpgrade, bool servesFiles);

// Requests never carry more than this much header; a body is refused.
inline constexpr std::size_t maxHttpHeaderBytes = 8 * 1024;

// What the relay reads of a request, valid while the session answers it.
struct HttpRequest {
    HttpRoute route = HttpRoute::notFound;
    std::string_view method;
    std::string_view target;
    std::string_view acceptEncoding;
    std::string_view ifNoneMatch;
};

struct HttpAnswer {
    unsigned status = 404;
    std::string contentType = "text/plain; charset=utf-8";  // none when empty
    std::string body = "not found\n";
    std::vector<std::pair<std::string, std::string>> headers;  // besides Server, Content-Type and Content-Length
    std::optional<OpenedFile> file;  // the body instead of `body`, read from the file as it is written
    bool headOnly = false;           // HEAD: the length of the body is said, the body is not sent
};

inline constexpr const char* metricsContentType = "text/plain; version=0.0.4";

}  // namespace relay
