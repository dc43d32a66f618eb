#pragma once
// StoredRoom: a room's state in the form it is kept in Redis (RoomStore.h), so that another relay, or this one
// started again, can take the room on where it was. Times are wall-clock milliseconds here: a steady clock
// means nothing to another process.
//
// In Redis a room is two keys (see docs/architecture.md):
//   pellandry:state:<version>:<name>   a hash: `room`, the JSON of everything but the events (roomText), and
//                                      `seq`, the room's last event number, written with every event
//   pellandry:events:<version>:<name>  a list of the events kept for replay, oldest first (eventText)

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "relay/ReplayLog.h"

namespace relay {

struct StoredMember {
    int actor = 0;
    std::string nickname;
    std::string tokenHash;  // TokenHash.h; the token itself is never stored
    bool active = false;    // held by a connection when written
    std::int64_t inactiveUntilMs = 0;
    std::int64_t joinedAfter = 0;
    int protocol = 1;
    bool hostWhileAway = false;
};

struct StoredRoom {
    int maxPlayers = 2;
    std::int64_t playerTtlMs = 0;
    std::int64_t emptyRoomTtlMs = 0;
    int host = 1;
    int nextActor = 1;
    std::string screen;
    bool joinedOnce = false;
    std::optional<std::int64_t> emptyUntilMs;
    std::int64_t lastSeq = 0;
    std::int64_t keptSince = 0;  // the seq at the host's last screen load
    std::vector<StoredMember> members;
    std::vector<ReplayLog::Event> events;  // not part of roomText
};

std::string roomText(const StoredRoom& room);
// A token hash is binary: it is written as hex in the room's text.
std::string tokenHashText(const std::string& tokenHash);
// Nothing when the text is not a room's (what Redis hands back is checked like any input).
std::optional<StoredRoom> parseRoomText(std::string_view text);

// "seq from hostWhenSent to\n" and the event's text as its newest-protocol receivers got it.
std::string eventText(const ReplayLog::Event& event);
std::optional<ReplayLog::Event> parseEventText(std::string_view text);

}  // namespace relay
