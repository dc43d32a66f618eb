#pragma once
// The two figures of the relay's GET /metrics that tell its memory per connection. The request is plain HTTP
// on the relay's own port, with a deadline, so a relay that hangs cannot hang the load run.

#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "net/wire/ServerAddress.h"

namespace relayload {

struct RelayMetrics {
    std::optional<double> residentBytes;  // process_resident_memory_bytes
    std::optional<double> connections;    // pellandry_relay_connections (hello'd)
    std::optional<double> connectionsOpen;  // pellandry_relay_connections_open (every socket, this request's too)
};

// Reads the Prometheus text format: comment lines are skipped, a sample is "name[{labels}] value [time]".
RelayMetrics parseRelayMetrics(std::string_view text);

// The metrics, or what went wrong fetching them.
std::variant<RelayMetrics, std::string> fetchRelayMetrics(const boost::asio::ip::tcp::endpoint& relay,
                                                          const net::wire::ServerAddress& address,
                                                          std::chrono::milliseconds deadline);

}  // namespace relayload
