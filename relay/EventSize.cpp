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

}  // namespace relay
