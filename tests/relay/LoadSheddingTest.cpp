// The relay's judgement of its own loop, with time stepped by hand: when it refuses, when it sheds and
// how many, and whom first.

#include <gtest/gtest.h>

#include "relay/LoadShedding.h"

namespace {

using relay::LoadShedding;
using relay::QueuedReader;
using relay::TimePoint;
using namespace std::chrono_literals;

// A loop whose probes each run `late` after they were due, one probe interval apart.
struct ManualLoop {
    LoadShedding shedding{100ms};
    TimePoint now{};

    std::size_t probe(std::chrono::milliseconds late, std::size_t connections = 1000) {
        const TimePoint due = now + LoadShedding::probeInterval;
        now = due + late;
        return shedding.probeRan(due, now, connections);
    }
};

TEST(LoadShedding, AKeptUpLoopNeitherRefusesNorSheds) {
    ManualLoop loop;
    for (int probe = 0; probe < 1000; ++probe) EXPECT_EQ(loop.probe(probe % 7 == 0 ? 30ms : 1ms), 0u);
    EXPECT_FALSE(loop.shedding.refusing());
    EXPECT_LT(loop.shedding.lag(), 100ms);
    EXPECT_EQ(loop.shedding.worstLag(), 30ms);
}

TEST(LoadShedding, OneStallAloneChangesNothing) {
    ManualLoop loop;
    for (int probe = 0; probe < 10; ++probe) loop.probe(5ms);
    // A machine that slept for an hour.
    EXPECT_EQ(loop.probe(3600s), 0u);
    EXPECT_FALSE(loop.shedding.refusing());
    EXPECT_GT(loop.shedding.lag(), 100ms);
    EXPECT_EQ(loop.shedding.worstLag(), 3600s);
    EXPECT_EQ(loop.probe(1ms), 0u);
    EXPECT_FALSE(loop.shedding.refusing());
}

TEST(LoadShedding, ALoopThatFallsFurtherBehindShedsMoreTheLaterItsProbe) {
    ManualLoop loop;
    EXPECT_EQ(loop.probe(150ms), 0u);  // smoothed 75 ms: not yet believed
    EXPECT_FALSE(loop.shedding.refusing());
    EXPECT_EQ(loop.probe(150ms), 100u);  // 112 ms: two twentieths, for a probe one and a half bounds late
    EXPECT_TRUE(loop.shedding.refusing());
    EXPECT_EQ(loop.probe(150ms, 900), 90u);  // as far behind as before: not catching up
    EXPECT_EQ(loop.probe(450ms, 800), 200u);
    // A loop seconds behind sheds half at a time, no more.
    EXPECT_EQ(loop.probe(15s, 600), 300u);
    // Less behind than at the last probe: catching up, so nobody more goes, though it still refuses.
    EXPECT_EQ(loop.probe(3s, 450), 0u);
    EXPECT_EQ(loop.probe(900ms, 450), 0u);
    EXPECT_TRUE(loop.shedding.refusing());
    // Behind again: a relay of few connections still sheds one, and one of none nobody.
    EXPECT_EQ(loop.probe(950ms, 3), 1u);
    EXPECT_EQ(loop.probe(950ms, 0), 0u);
}

TEST(LoadShedding, RefusesUntilHalfTheBoundAndShedsOnlyWhileStillBehind) {
    ManualLoop loop;
    loop.probe(300ms);
    loop.probe(300ms);
    ASSERT_TRUE(loop.shedding.refusing());
    // Caught up at the latest probe: nobody more is shed, but the relay refuses until the lag is below 50 ms.
    std::size_t shed = 0;
    bool refusedBelowTheBound = false;
    while (loop.shedding.lag() >= 50ms) {
        shed += loop.probe(20ms);
        if (loop.shedding.lag() < 100ms && loop.shedding.lag() >= 50ms)
            refusedBelowTheBound = refusedBelowTheBound || loop.shedding.refusing();
    }
    EXPECT_EQ(shed, 0u);
    EXPECT_TRUE(refusedBelowTheBound);
    loop.probe(20ms);
    EXPECT_FALSE(loop.shedding.refusing());
    // Between half the bound and the bound, a relay that took connections again goes on taking them.
    for (int probe = 0; probe < 50; ++probe) loop.probe(80ms);
    EXPECT_FALSE(loop.shedding.refusing());
    EXPECT_EQ(loop.probe(0ms, 0), 0u);
}

TEST(LoadShedding, TheBoundIsKeptWithinItsRange) {
    EXPECT_EQ(LoadShedding(0ms).bound(), LoadShedding::minimumBound);
    EXPECT_EQ(LoadShedding(24h).bound(), LoadShedding::maximumBound);
}

TEST(LoadShedding, TheSlowestReadersGoFirstAndAmongEqualsTheNewest) {
    const std::vector<QueuedReader> readers{{1, 0}, {2, 5000}, {3, 0}, {4, 120}, {5, 5000}, {6, 0}};
    EXPECT_EQ(relay::slowestReaders(readers, 3), (std::vector<relay::ConnectionId>{5, 2, 4}));
    EXPECT_EQ(relay::slowestReaders(readers, 5), (std::vector<relay::ConnectionId>{5, 2, 4, 6, 3}));
    EXPECT_EQ(relay::slowestReaders(readers, 99).size(), readers.size());
    EXPECT_TRUE(relay::slowestReaders({}, 4).empty());
}

}  // namespace
