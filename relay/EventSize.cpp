#include "relay/EventSize.h"

#include <algorithm>

#include "net/wire/Codec.h"
#include "relay/Versions.h"

namespace relay {

namespace wire = net::wire;

std::size_t largestRelayedBytes(const wire::SendEvent& event) {
    const wire::ServerMessage relayed = wire::EventArrived{event.code, largestActor, event.data, wire::maxEventSeq};
    std::size_t largest = 0;
    for (int protocol = 1; protocol <= wire::protocolVersion; ++protocol)
        largest = std::max(largest, wire::encode(asProtocol(relayed, protocol)).size());
    return largest;
}

std::size_t largestGrowth() {
    // The shortest event there is: a one-digit code, no data, and the shortest receivers' name.
    const wire::SendEvent shortest{wire::minEventCode, net::Receivers::all, std::monostate{}};
    return largestRelayedBytes(shortest) - wire::encode(wire::ClientMessage{shortest}).size();
}

}  // namespace relay
