// How much of the time the loop works, with its thread's processor time and the clock stepped by hand:
// when the relay stops taking newcomers and when it takes them again.

#include <gtest/gtest.h>

#include "relay/BusyShare.h"

namespace {

using relay::BusyShare;
using relay::TimePoint;
using namespace std::chrono_literals;

// A loop probed every 10 ms that works `share` of each interval.
struct ManualThread {
    BusyShare busy;
    TimePoint now{};
    std::chrono::nanoseconds cpu{0};

    explicit ManualThread(double bound) : busy(bound) { busy.measured(cpu, now); }

    void work(double share, std::chrono::milliseconds during, std::chrono::milliseconds step = 10ms) {
        for (auto spent = 0ms; spent < during; spent += step) {
            now += step;
            cpu += std::chrono::duration_cast<std::chrono::nanoseconds>(step * share);
            busy.measured(cpu, now);
        }
    }
};

TEST(BusyShare, RefusesPastItsBoundAndTakesAgainATenthUnder) {
    struct Case {
        double bound;
        double share;           // worked for a second
        bool refusing;          // after it
        double thenShare;       // and for a second more
        bool refusingAfterThat;
    };
    const Case cases[] = {
        {0.85, 0.50, false, 0.50, false},
        {0.85, 0.95, true, 0.80, true},    // under the bound, not a tenth under: still refusing
        {0.85, 0.95, true, 0.70, false},
        {0.85, 1.00, true, 0.10, false},
        {0.85, 0.80, false, 0.90, true},
        {1.00, 1.00, false, 1.00, false},  // a bound of 1 refuses nothing
        {0.10, 0.20, true, 0.06, true},    // a low bound: taken again at half of it
        {0.10, 0.20, true, 0.04, false},
    };
    for (const Case& test : cases) {
        ManualThread thread(test.bound);
        thread.work(test.share, 1s);
        EXPECT_EQ(thread.busy.refusing(), test.refusing) << test.bound << " " << test.share;
        EXPECT_NEAR(thread.busy.share(), test.share, 0.02);
        thread.work(test.thenShare, 1s);
        EXPECT_EQ(thread.busy.refusing(), test.refusingAfterThat) << test.bound << " " << test.thenShare;
    }
}

// A loop that reaches its probe seldom (it was swamped for half a second) says at once that it works.
TEST(BusyShare, OneLongReadingCountsForTheTimeItCovers) {
    ManualThread thread(0.85);
    thread.work(0.2, 1s);
    thread.work(1.0, 500ms, 500ms);
    EXPECT_TRUE(thread.busy.refusing());
    EXPECT_GT(thread.busy.share(), 0.85);
}

// Brief bursts (a sweep, a page of /metrics) are smoothed away.
TEST(BusyShare, ABurstAloneRefusesNothing) {
    ManualThread thread(0.85);
    thread.work(0.3, 1s);
    thread.work(1.0, 30ms);
    EXPECT_FALSE(thread.busy.refusing());
}

}  // namespace
