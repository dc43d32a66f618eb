/*
 * Blocks an address by counting its stored failure times that are still inside the window; callers
 * supply the clock reading.
 */
#include "relay/JoinLimiter.h"

#include <algorithm>

namespace relay {

// At least 1: with 0, recordFailure would erase from an empty list.
JoinLimiter::JoinLimiter(int failuresPerWindow) : limit(static_cast<std::size_t>(std::max(failuresPerWindow, 1))) {}

bool JoinLimiter::isBlocked(const std::string& address, TimePoint now) const {
    const auto found = failures.find(address);
    if (found == failures.end()) return false;
    const auto& times = found->second;
    const auto recent = std::count_if(times.begin(), times.end(), [&](TimePoint t) { return now - t < window; });
    return static_cast<std::size_t>(recent) >= limit;
}

void JoinLimiter::recordFailure(const std::string& address, TimePoint now) {
    auto& times = failures[address];
    if (times.size() >= limit) times.erase(times.begin());
    times.push_back(now);
}

void JoinLimiter::forgetOld(TimePoint now) {
    // No list is ever empty, because recordFailure always pushes, so back() exists and is the
    // newest.
    std::erase_if(failures, [&](const auto& entry) { return now - entry.second.back() >= window; });
}

}  // namespace relay
