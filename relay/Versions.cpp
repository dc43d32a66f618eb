/*
 * Trims messages for connections below protocol 2. Both overloads take the message by value, so
 * the fields are cleared on a copy unless the caller moves its own in.
 */
#include "relay/Versions.h"

#include <variant>

namespace relay {

namespace wire = net::wire;

wire::ServerMessage asProtocol(wire::ServerMessage message, int protocol) {
    if (protocol >= 2) return message;
    if (auto* event = std::get_if<wire::EventArrived>(&message)) {
        event->seq.reset();
    } else if (auto* joined = std::get_if<wire::Joined>(&message)) {
        joined->events.reset();
        // The room's current members each carry their own time-to-live, so each is cleared
        // separately.
        for (wire::RoomMember& member : joined->members) member.ttlMs.reset();
    } else if (auto* left = std::get_if<wire::MemberLeft>(&message)) {
        left->ttlMs.reset();
        left->reason.reset();
    }
    return message;
}

wire::ClientMessage asProtocol(wire::ClientMessage message, int protocol) {
    if (protocol >= 2) return message;
    if (auto* rejoin = std::get_if<wire::RejoinRoom>(&message)) rejoin->lastSeq.reset();
    return message;
}

}  // namespace relay
