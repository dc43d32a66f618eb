#include "relay/ReplayLog.h"

#include <algorithm>

namespace relay {

namespace {

// libstdc++'s deque keeps its elements in blocks of 512 bytes, as many whole ones as fit, each block one
// allocation with glibc's header and rounding (528 bytes): an event's share of its block, rounded up.
constexpr std::size_t dequeBlockBytes = 512;
constexpr std::size_t dequeBlockHeld = dequeBlockBytes + 16;
constexpr std::size_t eventsPerBlock = std::max<std::size_t>(1, dequeBlockBytes / sizeof(ReplayLog::Event));
constexpr std::size_t slotBytes = (dequeBlockHeld + eventsPerBlock - 1) / eventsPerBlock;

}  // namespace

std::size_t ReplayLog::heldBytesFor(std::size_t textBytes) { return slotBytes + SharedText::heldBytesFor(textBytes); }

void ReplayLog::keep(Event event, std::size_t maxEvents, std::size_t maxBytes) {
    held += heldBytesFor(event.text.size());
    events.push_back(std::move(event));
    while (!events.empty() && (events.size() > maxEvents || held > maxBytes)) {
        droppedUpTo = events.front().seq;
        held -= heldBytesFor(events.front().text.size());
        events.pop_front();
    }
}

void ReplayLog::restart(std::int64_t lastSeq) {
    // Cleared and given back: a log as long as its bound waits for no match that has started afresh.
    std::deque<Event>().swap(events);
    held = 0;
    since = lastSeq;
    droppedUpTo = lastSeq;
}

void ReplayLog::resume(std::int64_t sinceLoad, std::int64_t dropped) {
    since = sinceLoad;
    droppedUpTo = dropped;
}

std::vector<SharedText> ReplayLog::missedBy(std::int32_t actor, std::int64_t after, bool& complete) const {
    complete = droppedUpTo == since || droppedUpTo <= after;
    std::vector<SharedText> missed;
    for (const Event& event : events) {
        if (event.seq <= after) continue;
        bool receiver = false;
        switch (event.to) {
            case net::Receivers::all: receiver = true; break;
            case net::Receivers::others: receiver = event.from != actor; break;
            case net::Receivers::host: receiver = event.hostWhenSent == actor; break;
        }
        if (receiver) missed.push_back(event.text);
    }
    return missed;
}

}  // namespace relay
