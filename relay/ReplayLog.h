#pragma once
// ReplayLog: the events one room keeps since the host's last screen load, so that a rejoin can replay what
// its place missed. Each event is kept as the text a newest-protocol receiver got (the very buffer the send
// queues shared), with what decides who would have received it.
//
// Its byte bound counts what the events hold in memory, not what they said: each event's block of the heap
// (SharedText::heldBytes) and its slot in the log. So a room with a full log takes its bound and no more, and
// a figure per connection can be promised for a relay whose rooms all have full logs.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "net/wire/GameEvent.h"
#include "relay/SharedText.h"

namespace relay {

class ReplayLog {
public:
    struct Event {
        SharedText text;  // the newest protocol's form, seq included
        std::int64_t seq = 0;
        std::int32_t from = 0;
        std::int32_t hostWhenSent = 0;
        net::Receivers to = net::Receivers::all;
    };

    // What one kept event of `textBytes` counts against the byte bound.
    static std::size_t heldBytesFor(std::size_t textBytes);

    // The oldest go while more than maxEvents are kept or they hold more than maxBytes.
    void keep(Event event, std::size_t maxEvents, std::size_t maxBytes);
    // A screen load after event `lastSeq`: what came before is of no use to a rejoin.
    void restart(std::int64_t lastSeq);

    // The kept texts that `actor` would have received after `after`, and whether none of them was dropped.
    std::vector<SharedText> missedBy(std::int32_t actor, std::int64_t after, bool& complete) const;

    // A log taken on from a stored room (StoredRoom.h): `since` as at its last screen load, and the events the
    // bounds had dropped up to the first of those kept.
    void resume(std::int64_t since, std::int64_t droppedUpTo);

    const std::deque<Event>& kept() const { return events; }
    std::int64_t keptSince() const { return since; }
    std::size_t size() const { return events.size(); }
    std::size_t heldBytes() const { return held; }

private:
    std::deque<Event> events;
    std::size_t held = 0;
    std::int64_t since = 0;      // the seq at the host's last screen load: older events are of no use
    std::int64_t droppedUpTo = 0; // the highest seq the bounds dropped since then, else `since`
};

}  // namespace relay
