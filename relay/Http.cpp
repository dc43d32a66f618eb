#include "relay/Http.h"

namespace relay {

HttpRoute routeOf(std::string_view method, std::string_view target, bool isWebSocketUpgrade) {
    // A scraper may add a query; the path alone decides.
    const std::string_view path = target.substr(0, target.find('?'));
    if (isWebSocketUpgrade) return path == "/" ? HttpRoute::roomProtocol : HttpRoute::notFound;
    if (method != "GET") return HttpRoute::notFound;
    if (path == "/metrics") return HttpRoute::metrics;
    if (path == "/healthz") return HttpRoute::health;
    return HttpRoute::notFound;
}

}  // namespace relay
