#pragma once
// TokenBucket: the message rate of one connection. It holds up to `burst` tokens, gains `rate` a second and
// each message takes one. Rate and burst are the relay's, passed in on each call, so that ten thousand
// connections do not each keep a copy.

#include <algorithm>
#include <chrono>

namespace relay {

class TokenBucket {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    TokenBucket(double burst, TimePoint now) : tokens(burst), refilledAt(now) {}

    // False when the message is one too many.
    bool take(double rate, double burst, TimePoint now) {
        const double seconds = std::chrono::duration<double>(now - refilledAt).count();
        if (seconds > 0) {
            tokens = std::min(burst, tokens + seconds * rate);
            refilledAt = now;
        }
        if (tokens < 1) return false;
        tokens -= 1;
        return true;
    }

private:
    double tokens;
    TimePoint refilledAt;
};

}  // namespace relay
