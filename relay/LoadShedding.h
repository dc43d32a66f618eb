#pragma once
// LoadShedding: how far behind one of the relay's loops runs, and what that loop does about it (each loop
// judges its own lag and sheds its own connections).
//
// A relay past what its core can do does not fail: it falls behind, every room alike, without limit, and
// its players see seconds of delay and then nothing. So the server runs a probe on its loop every
// probeInterval; the probe was due at one time and ran at another, and the difference is how long
// everything else waited too. The lag is smoothed (it rises fast and falls slowly, and one reading counts
// for twice the bound at most, so one stall alone changes nothing and a loop that stays behind is believed
// at the second probe), and past the bound:
//
//   - the relay refuses what would add work: a new connection at hello and a new room (32757), until the
//     smoothed lag is back under half the bound, so that it does not let in again at once what it just
//     could not carry;
//   - while the loop is still behind at the latest probe, and no less than at the one before (else it is
//     catching up), it sheds a share of the connections it has not shed yet (a twentieth for each bound
//     the probe came late, half at most), the slowest readers first (the most bytes waiting to be written
//     to them, then the newest): shedding one of them frees most, and the rooms that have played longest
//     keep going.
//
// The probe is due probeInterval after the last one ran, so a probe that found the loop behind ran a
// bound or more after the last: the loop has had that time to show what the last shed did. Times come
// from the caller, so a test steps them by hand.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "relay/RoomDirectory.h"

namespace relay {

class LoadShedding {
public:
    static constexpr std::chrono::milliseconds probeInterval{10};
    // The connections past hello are shed in twentieths, one for each bound a probe came late.
    static constexpr std::size_t shedDivisor = 20;
    static constexpr std::chrono::milliseconds minimumBound{5};
    static constexpr std::chrono::milliseconds maximumBound{60000};

    explicit LoadShedding(std::chrono::milliseconds maxLag);

    // The probe due at `due` ran at `ran`, with `connections` past hello and not being shed already: how
    // many of them to shed now.
    std::size_t probeRan(TimePoint due, TimePoint ran, std::size_t connections);

    // New connections and rooms are refused.
    bool refusing() const { return refusing_; }
    std::chrono::microseconds lag() const { return smoothed; }  // at most twice the bound
    std::chrono::microseconds worstLag() const { return worst; }  // the largest reading as it was
    std::chrono::milliseconds bound() const { return maxLag; }

private:
    const std::chrono::milliseconds maxLag;
    std::chrono::microseconds smoothed{0};
    std::chrono::microseconds worst{0};
    std::chrono::microseconds lastLate{0};
    bool refusing_ = false;
};

// A connection past hello, as the shedding ranks it.
struct QueuedReader {
    ConnectionId id = 0;
    std::size_t queuedBytes = 0;  // written to it by the relay, not yet taken by its socket
};

// The `count` readers to shed first: the most bytes waiting, and among equals the newest connection.
std::vector<ConnectionId> slowestReaders(std::vector<QueuedReader> readers, std::size_t count);

}  // namespace relay
