#pragma once
// Quotas: what one address, and one connection, may hold of the relay at once, so that nobody takes every
// connection or room from one address. A connection counts against its address from hello until it ends; a
// room counts against the connection that made it and that connection's address until the room ends, whether
// its maker is still in it or still connected (a maker that left keeping its place would otherwise make room
// after room).

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include "relay/Metrics.h"
#include "relay/RoomDirectory.h"

namespace relay {

struct QuotaCaps {
    std::size_t connectionsPerAddress = 64;
    std::size_t roomsPerConnection = 8;
    std::size_t roomsPerAddress = 32;
};

class Quotas {
public:
    explicit Quotas(QuotaCaps caps) : caps(caps) {}

    // [Connections]
    bool mayConnect(const std::string& address) const;
    void connected(ConnectionId connection, const std::string& address);
    void disconnected(ConnectionId connection);

    // [Rooms] The limit that a new room of this connection would pass, or nothing.
    std::optional<Limit> roomRefusal(ConnectionId connection) const;
    void roomCreated(const RoomKey& key, ConnectionId maker);
    void roomRemoved(const RoomKey& key);

private:
    struct Maker {
        ConnectionId connection = 0;
        std::string address;
    };

    QuotaCaps caps;
    std::unordered_map<ConnectionId, std::string> addressOf;  // connections past hello
    std::unordered_map<std::string, std::size_t> connectionsFrom;
    std::map<RoomKey, Maker> makers;  // the rooms alive
    std::unordered_map<ConnectionId, std::size_t> roomsOfConnection;
    std::unordered_map<std::string, std::size_t> roomsOfAddress;
};

}  // namespace relay
