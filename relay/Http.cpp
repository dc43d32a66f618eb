#include "relay/Http.h"

namespace relay {

HttpRoute routeOf(std::string_view method, std::string_view target, bool isWebSocketUpgrade, bool servesFiles) {
    // A scraper may add a query; the path alone decides.
    const std::string_view path = target.substr(0, target.find('?'));
    if (isWebSocketUpgrade) return path == "/" ? HttpRoute::roomProtocol : HttpRoute::notFound;
    // The relay's own pages stay its own with a web root too: no file can take their place.
    if (path == "/metrics") return method == "GET" ? HttpRoute::metrics : HttpRoute::notFound;
    if (path == "/healthz") return method == "GET" ? HttpRoute::health : HttpRoute::notFound;
    return servesFiles ? HttpRoute::webFile : HttpRoute::notFound;
}

}  // namespace relay
