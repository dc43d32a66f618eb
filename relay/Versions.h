#pragma once
// The room logic speaks the newest protocol; a connection that speaks an older one gets each message as
// that version has it: version 1 knows no event numbers, no replay counts, no time-to-live in departures
// and no reasons. A redirect has no version 1 form: the server answers version 1 with an error instead.

#include "net/wire/Messages.h"

namespace relay {

net::wire::ServerMessage asProtocol(net::wire::ServerMessage message, int protocol);

// What a request of the newest protocol means to a connection of this one (a version 1 rejoin asks for
// no replay, whatever it carries).
net::wire::ClientMessage asProtocol(net::wire::ClientMessage message, int protocol);

}  // namespace relay
