/*
 * Checks the parts of the load tool that turn numbers and text into figures, without a relay, a
 * load thread or a child process. Histograms are filled with known values whose quantiles can be
 * worked out by hand, and metrics are parsed from literals that contain near misses. A result is
 * written to a string stream and read back, as it would pass from child to parent, then merged and
 * cut short.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

#include "bench/relay-load/LatencyHistogram.h"
#include "bench/relay-load/Processes.h"
#include "bench/relay-load/RelayMetrics.h"

namespace relayload {
namespace {

TEST(LatencyHistogram, QuantilesWithinTheBucketPrecisionAndTheMaximumExact) {
    LatencyHistogram histogram;
    // The values run evenly from 1007 to 10000007, so quantile q should be the value of rank q
    // times 10000: 0.5 gives rank 5000, hence 5000007, and 0.0001 gives rank 1, hence 1007.
    for (std::uint64_t microsecond = 1; microsecond <= 10000; ++microsecond) histogram.record(microsecond * 1000 + 7);
    ASSERT_EQ(histogram.count(), 10000u);
    EXPECT_EQ(histogram.maximum(), 10000007u);
    const struct {
        double q;
        double expected;
    } cases[] = {{0.50, 5000007}, {0.99, 9900007}, {0.999, 9990007}, {0.0001, 1007}, {1.0, 10000007}};
    for (const auto& c : cases) {
        const double got = static_cast<double>(histogram.quantile(c.q));
        // A quantile comes from a bucket and may be off by 0.4 percent, about 20000 ns at the
        // median.
        EXPECT_NEAR(got, c.expected, c.expected * 0.004) << "q " << c.q;
    }
}

TEST(LatencyHistogram, SmallValuesExactAndMergeAddsUp) {
    LatencyHistogram first;
    LatencyHistogram second;
    for (std::uint64_t value : {0u, 1u, 2u, 255u}) first.record(value);
    second.record(std::uint64_t{1} << 62);  // the top octave still has a bucket
    EXPECT_EQ(first.quantile(0.25), 0u);
    EXPECT_EQ(first.quantile(0.5), 1u);
    EXPECT_EQ(first.quantile(1.0), 255u);
    first.merge(second);
    EXPECT_EQ(first.count(), 5u);
    EXPECT_EQ(first.maximum(), std::uint64_t{1} << 62);
    // With five values 0.8 falls on the fourth, still 255, and 1.0 on the one merged in.
    EXPECT_EQ(first.quantile(0.8), 255u);
    EXPECT_EQ(first.quantile(1.0), std::uint64_t{1} << 62);
    EXPECT_EQ(LatencyHistogram{}.quantile(0.99), 0u);
}

TEST(RelayMetrics, ReadsOnlyTheTwoSeriesByTheirExactNames) {
    // Comment lines and longer names that merely begin with the wanted one must not match, and
    // neither the carriage return nor the trailing timestamp may spoil a value.
    const RelayMetrics metrics = parseRelayMetrics(
        "# HELP pellandry_relay_connections hello'd connections\n"
        "# TYPE pellandry_relay_connections gauge\n"
        "pellandry_relay_connections_open 12\n"
        "pellandry_relay_connections_accepted_total 40\n"
        "pellandry_relay_connections 10\r\n"
        "pellandry_relay_errors_total{code=\"-2\"} 3\n"
        "process_resident_memory_bytes 1.5e+07 1700000000000\n");
    ASSERT_TRUE(metrics.connections);
    ASSERT_TRUE(metrics.residentBytes);
    EXPECT_EQ(*metrics.connections, 10.0);
    EXPECT_EQ(*metrics.residentBytes, 15000000.0);
}

TEST(RelayMetrics, MissingOrUnreadableSeriesStayUnknown) {
    // One name has no value and the other has a word for it; both fields must stay empty rather
    // than become 0.
    const RelayMetrics metrics =
        parseRelayMetrics("pellandry_relay_connections\nprocess_resident_memory_bytes lots\npellandry_relay_rooms 2");
    EXPECT_FALSE(metrics.connections);
    EXPECT_FALSE(metrics.residentBytes);
}

// What a child of --processes reports is what the parent reads back, and two parts add up as one run would.
TEST(LoadProcesses, AResultReadBackAndMergedAddsUpCountsAndHistograms) {
    LoadResult part;
    part.clients = 4;
    part.roomsReady = 2;
    part.setupSeconds = 1.25;
    part.connectionsPeak = 4;
    part.eventsSent = 10;
    part.eventsReceived = 9;
    part.roomsKept = 2;
    for (std::uint64_t value : {1000u, 2000u, 5000000u}) part.latency.record(value);
    part.keptLatency.record(7);
    part.errors["events sent but never received"] = 1;
    part.errors["error from the relay: join 32765 the room is full"] = 2;

    std::stringstream text;
    writeResult(part, text);
    const std::optional<LoadResult> read = readResult(text);
    ASSERT_TRUE(read) << text.str();
    EXPECT_EQ(read->eventsReceived, 9u);
    EXPECT_EQ(read->setupSeconds, 1.25);
    EXPECT_EQ(read->latency.count(), 3u);
    EXPECT_EQ(read->latency.maximum(), 5000000u);
    EXPECT_EQ(read->latency.quantile(0.5), part.latency.quantile(0.5));
    EXPECT_EQ(read->errors, part.errors);

    LoadResult total = *read;
    LoadResult slower = part;
    slower.setupSeconds = 2.5;
    mergeResult(total, slower);
    EXPECT_EQ(total.clients, 8);
    EXPECT_EQ(total.eventsSent, 20u);
    EXPECT_EQ(total.setupSeconds, 2.5);
    EXPECT_EQ(total.latency.count(), 6u);
    EXPECT_EQ(total.keptLatency.count(), 2u);
    EXPECT_EQ(total.errors.at("error from the relay: join 32765 the room is full"), 4u);

    // A report cut short is not taken for a result.
    std::stringstream cut(text.str().substr(0, text.str().size() / 2));
    // Half the text still holds the whole first line but loses at least the last error line, so
    // the two kinds announced there cannot both be read.
    EXPECT_FALSE(readResult(cut));
}

}  // namespace
}  // namespace relayload
