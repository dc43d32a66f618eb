/*
 * Turns successive readings of a thread's processor time into a smoothed busy share, and from that
 * a refusing flag that switches on and off at different levels.
 */
#include "relay/BusyShare.h"

#include <time.h>

#include <algorithm>
#include <cmath>

namespace relay {

BusyShare::BusyShare(double bound) : maxShare(std::clamp(bound, minimumBound, 1.0)) {}

void BusyShare::measured(std::chrono::nanoseconds threadCpu, TimePoint now) {
    if (!started) {
        started = true;
        lastTime = now;
        lastCpu = threadCpu;
        return;
    }
    // Without time passed, the division below has no meaning. The old reading stays, so the work
    // counts in the next one.
    if (now <= lastTime) return;
    const double wall = std::chrono::duration<double>(now - lastTime).count();
    const double worked = std::chrono::duration<double>(threadCpu - lastCpu).count();
    const double sample = std::clamp(worked / wall, 0.0, 1.0);
    // Weighted by the time each reading covers: a loop that reaches its probe late says more at once.
    const double weight = 1.0 - std::exp(-wall / std::chrono::duration<double>(smoothing).count());
    // A fully busy 250 ms weighs about 0.63, lifting a share of 0 to 0.63.
    smoothed += (sample - smoothed) * weight;
    lastTime = now;
    lastCpu = threadCpu;
    if (maxShare >= 1.0) return;
    if (smoothed > maxShare) refusing_ = true;
    else if (smoothed < maxShare - std::min(hysteresis, maxShare / 2)) refusing_ = false;
}

std::chrono::nanoseconds threadCpuTime() {
    timespec spent{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
    return std::chrono::seconds(spent.tv_sec) + std::chrono::nanoseconds(spent.tv_nsec);
}

}  // namespace relay
