/*
 * Feeds known samples to the latency histogram and known text to the metrics parser, and checks
 * what comes back. No relay or network is needed, since parsing is called directly on strings.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "bench/relay-load/LatencyHistogram.h"
#include "bench/relay-load/RelayMetrics.h"

namespace relayload {
namespace {

TEST(LatencyHistogram, QuantilesWithinTheBucketPrecisionAndTheMaximumExact) {
    LatencyHistogram histogram;
    // The samples run from 1007 to 10000007 in steps of 1000, so quantile q is sample number q *
    // 10000: 0.99 is sample 9900, which is 9900007.
    for (std::uint64_t microsecond = 1; microsecond <= 10000; ++microsecond) histogram.record(microsecond * 1000 + 7);
    ASSERT_EQ(histogram.count(), 10000u);
    EXPECT_EQ(histogram.maximum(), 10000007u);
    const struct {
        double q;
        double expected;
    } cases[] = {{0.50, 5000007}, {0.99, 9900007}, {0.999, 9990007}, {0.0001, 1007}, {1.0, 10000007}};
    for (const auto& c : cases) {
        const double got = static_cast<double>(histogram.quantile(c.q));
        // Buckets may blur a value by up to 0.4 %, about 4 at 1007.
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
    // With five samples the 0.8 quantile is the fourth, 255, so the merged huge value must show
    // only above it.
    EXPECT_EQ(first.quantile(0.8), 255u);
    EXPECT_EQ(first.quantile(1.0), std::uint64_t{1} << 62);
    EXPECT_EQ(LatencyHistogram{}.quantile(0.99), 0u);
}

TEST(RelayMetrics, ReadsOnlyTheTwoSeriesByTheirExactNames) {
    // The longer names share the prefix of the wanted one, so matching by prefix could yield 12 or
    // 40 instead of 10. The carriage return and trailing timestamp must not spoil the numbers.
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
    // One line has no value, one has a word for its value, and the last has another name and no
    // newline.
    const RelayMetrics metrics =
        parseRelayMetrics("pellandry_relay_connections\nprocess_resident_memory_bytes lots\npellandry_relay_rooms 2");
    EXPECT_FALSE(metrics.connections);
    EXPECT_FALSE(metrics.residentBytes);
}

}  // namespace
}  // namespace relayload
