#pragma once
// JoinLimiter: remembers, per address, when its join and rejoin attempts failed, so that guessing room
// names or tokens from one address stops after a few tries a minute. Only the latest `limit` failures of
// an address are kept, and addresses whose failures are all older than a minute are forgotten.

#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

namespace relay {

class JoinLimiter {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    static constexpr std::chrono::seconds window{60};

    explicit JoinLimiter(int failuresPerWindow);

    bool isBlocked(const std::string& address, TimePoint now) const;
    void recordFailure(const std::string& address, TimePoint now);
    void forgetOld(TimePoint now);

private:
    std::size_t limit;
    std::unordered_map<std::string, std::vector<TimePoint>> failures;  // oldest first
};

}  // namespace relay
