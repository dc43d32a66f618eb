#pragma once
// BusyShare: the share of the time the loop's thread spends working (its processor time, user and kernel,
// over the time passed), smoothed over about a quarter of a second.
//
// Lag (LoadShedding.h) says a loop is already behind, and by then the messages of every room on it have
// waited. A loop that works most of the time is close to that while its rooms still play fast, so past
// --max-loop-busy the relay takes no new connection or room: those it took keep their pace, and the rest
// are refused at once (32757). It takes them again once the share is a tenth under the bound (half the bound,
// for bounds under a fifth). The lag bound stays for what admission could not foresee: rooms that speed up,
// or other work on the machine taking the core (a thread that waits for the processor is not working, so
// its share falls while its lag grows).

#include <chrono>

#include "relay/RoomDirectory.h"

namespace relay {

class BusyShare {
public:
    static constexpr double minimumBound = 0.1;
    static constexpr double hysteresis = 0.1;
    static constexpr std::chrono::milliseconds smoothing{250};

    // `bound` in [minimumBound, 1]; at 1 nothing is ever refused.
    explicit BusyShare(double bound);

    // By `now` the loop's thread had worked `threadCpu` in all (threadCpuTime()). The first reading only
    // starts the count.
    void measured(std::chrono::nanoseconds threadCpu, TimePoint now);

    bool refusing() const { return refusing_; }
    double share() const { return smoothed; }
    double bound() const { return maxShare; }

private:
    const double maxShare;
    double smoothed = 0;
    std::chrono::nanoseconds lastCpu{0};
    TimePoint lastTime{};
    bool started = false;
    bool refusing_ = false;
};

// The processor time the calling thread has used, user and kernel.
std::chrono::nanoseconds threadCpuTime();

}  // namespace relay
