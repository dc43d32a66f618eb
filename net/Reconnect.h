#pragma once
// ReconnectSchedule: when a device whose connection dropped in a room tries again. The waits double from
// half a second (0.5 s, 1 s, 2 s, ...), none longer than `longestWait` so that a network that comes back is
// found soon, and no attempt is made once the room's player time-to-live since the drop is over: by then
// the room has given the place up. A room server that looks gone for good (it said it was going away,
// nothing listens where it was, or nobody is left in the room to play with) is given `serverGoneAfter`
// since the drop instead: long enough for a relay that restarts to answer and say whether the room is
// still there, short enough that the player is not kept waiting for a room that went with its server.

#include <chrono>
#include <optional>

namespace net {

struct ReconnectSchedule {
    using Duration = std::chrono::milliseconds;

    Duration placeKeptFor{0};                          // the room's player time-to-live
    Duration firstWait{500};                           // = 0.5 s
    Duration longestWait{std::chrono::seconds(16)};    // = 16 s
    Duration serverGoneAfter{std::chrono::seconds(5)}; // = 5 s

    // The wait before attempt `attempt` (0 is the first after the drop), `sinceDrop` after the drop; the
    // last wait is cut short to end with the time-to-live, or with `serverGoneAfter` when the room server
    // looks gone. Nothing when no attempt is left.
    std::optional<Duration> waitBefore(int attempt, Duration sinceDrop, bool serverLooksGone = false) const {
        const Duration limit = serverLooksGone && serverGoneAfter < placeKeptFor ? serverGoneAfter : placeKeptFor;
        if (sinceDrop >= limit) return std::nullopt;
        Duration wait = firstWait;
        for (int i = 0; i < attempt && wait < longestWait; ++i) wait *= 2;
        if (wait > longestWait) wait = longestWait;
        const Duration left = limit - sinceDrop;
        return wait < left ? wait : left;
    }
};

}  // namespace net
