/*
 * Turns message variants and two enums into the names used on the wire. Each function chooses a
 * string literal from the held type or enumerator alone, so the pointers stay valid for the whole
 * run and must not be freed.
 */
#include "net/wire/Messages.h"

#include "net/wire/Overloaded.h"

namespace net::wire {

// std::visit runs the lambda for the type the variant holds, so a type added to ClientMessage
// without a lambda here fails to compile.
const char* opName(const ClientMessage& message) {
    return std::visit(Overloaded{
                          [](const Hello&) { return "hello"; },
                          [](const SetNickname&) { return "nickname"; },
                          [](const CreateRoom&) { return "create"; },
                          [](const JoinRoom&) { return "join"; },
                          [](const RejoinRoom&) { return "rejoin"; },
                          [](const LeaveRoom&) { return "leave"; },
                          [](const SendEvent&) { return "event"; },
                          [](const LoadScreen&) { return "screen"; },
                      },
                      message);
}

// An op names a type only together with its direction: "nickname" is NicknameChanged here but
// SetNickname from a client.
const char* opName(const ServerMessage& message) {
    return std::visit(Overloaded{
                          [](const Welcome&) { return "welcome"; },
                          [](const Joined&) { return "joined"; },
                          [](const Entered&) { return "entered"; },
                          [](const MemberLeft&) { return "memberLeft"; },
                          [](const HostChanged&) { return "hostChanged"; },
                          [](const NicknameChanged&) { return "nickname"; },
                          [](const EventArrived&) { return "event"; },
                          [](const ScreenChanged&) { return "screen"; },
                          [](const Left&) { return "left"; },
                          [](const Error&) { return "error"; },
                          [](const Redirect&) { return "redirect"; },
                      },
                      message);
}

const char* receiversName(Receivers receivers) {
    switch (receivers) {
        case Receivers::all: return "all";
        case Receivers::others: return "others";
        case Receivers::host: return "host";
    }
    // Reached only when no case matches, such as a number cast to Receivers; falling off the end
    // would be undefined behaviour.
    return "all";
}

const char* departureName(Departure departure) {
    switch (departure) {
        case Departure::left: return "left";
        case Departure::dropped: return "dropped";
        case Departure::expired: return "expired";
    }
    // Likewise, Departure cast from 7 gives "left".
    return "left";
}

}  // namespace net::wire
