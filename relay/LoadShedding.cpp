#include "relay/LoadShedding.h"

#include <algorithm>

namespace relay {

using std::chrono::microseconds;

LoadShedding::LoadShedding(std::chrono::milliseconds bound)
    : maxLag(std::clamp(bound, minimumBound, maximumBound)) {}

std::size_t LoadShedding::probeRan(TimePoint due, TimePoint ran, std::size_t connections) {
    const microseconds late = std::max(std::chrono::duration_cast<microseconds>(ran - due), microseconds{0});
    worst = std::max(worst, late);
    // A suspended machine wakes with one enormous sample: it counts as twice the bound.
    const microseconds sample = std::min(late, std::chrono::duration_cast<microseconds>(maxLag * 2));
    // Half of a late sample at once, a quarter of an early one: a loop that stays behind is believed after
    // two probes, and one stall is forgotten in a few.
    smoothed += (sample - smoothed) / (sample > smoothed ? 2 : 4);
    // One stall (a stopped process, a suspended machine) is one late probe, however late: only a second
    // one in a row is a loop that stays behind.
    const bool behindTwice = late > maxLag && lastLate > maxLag;
    // A loop that is less behind than at the last probe is catching up: what was shed is showing, and the
    // backlog it left (messages waiting in the sockets) goes without shedding more.
    const bool catchingUp = late < lastLate;
    lastLate = late;
    if (smoothed > maxLag && behindTwice) refusing_ = true;
    else if (smoothed < maxLag / 2) refusing_ = false;

    if (!refusing_ || smoothed <= maxLag || sample <= maxLag || catchingUp || connections == 0) return 0;
    // A loop far behind reaches its probe seldom (once it has worked through everything that waited), so
    // each probe sheds a share for every bound it came late: just past the bound a tenth, far past it half.
    const auto bounds = static_cast<std::size_t>((late + maxLag - microseconds{1}) / maxLag);
    const std::size_t shares = std::min(bounds, shedDivisor / 2);
    return std::max<std::size_t>(1, connections * shares / shedDivisor);
}

std::vector<ConnectionId> slowestReaders(std::vector<QueuedReader> readers, std::size_t count) {
    count = std::min(count, readers.size());
    const auto slower = [](const QueuedReader& a, const QueuedReader& b) {
        return a.queuedBytes != b.queuedBytes ? a.queuedBytes > b.queuedBytes : a.id > b.id;
    };
    std::partial_sort(readers.begin(), readers.begin() + static_cast<std::ptrdiff_t>(count), readers.end(), slower);
    std::vector<ConnectionId> chosen;
    chosen.reserve(count);
    for (std::size_t index = 0; index < count; ++index) chosen.push_back(readers[index].id);
    return chosen;
}

}  // namespace relay
