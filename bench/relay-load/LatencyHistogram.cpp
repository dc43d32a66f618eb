/*
 * Counts nanosecond latencies in buckets whose width grows with the value, so quantiles come from
 * counts rather than stored samples. Small values get a bucket each; above them every power of two
 * is split into halfCount equal steps, so a bucket is never wider than 1/halfCount of its lowest
 * value. Recording and merging keep the total and the exact maximum beside the buckets, and
 * quantiles rely on both. The one-line text form carries a histogram through a stream, to be read
 * back and merged.
 */
#include "bench/relay-load/LatencyHistogram.h"

#include <sstream>
#include <string>

#include <algorithm>
#include <bit>
#include <cmath>

namespace relayload {

std::size_t LatencyHistogram::bucketOf(std::uint64_t value) {
    if (value < linearCount) return static_cast<std::size_t>(value);
    const int highBit = std::bit_width(value) - 1;  // linearBits or more
    // The shift leaves exactly linearBits significant bits, the top one always set; subtracting
    // halfCount removes that bit. The value linearCount itself gives shift 1 and step 0, the first
    // bucket after the linear ones.
    const int shift = highBit - (linearBits - 1);
    const std::size_t step = static_cast<std::size_t>(value >> shift) - halfCount;  // 0 to halfCount-1
    return linearCount + static_cast<std::size_t>(highBit - linearBits) * halfCount + step;
}

// Inverse of bucketOf: puts the top bit back and undoes the shift, which is octave + 1.
std::uint64_t LatencyHistogram::lowestOf(std::size_t bucket) {
    if (bucket < linearCount) return bucket;
    const std::size_t octave = (bucket - linearCount) / halfCount;
    const std::size_t step = (bucket - linearCount) % halfCount;
    return static_cast<std::uint64_t>(halfCount + step) << (octave + 1);
}

std::uint64_t LatencyHistogram::widthOf(std::size_t bucket) {
    if (bucket < linearCount) return 1;
    return std::uint64_t{1} << ((bucket - linearCount) / halfCount + 1);
}

void LatencyHistogram::record(std::uint64_t nanoseconds) {
    ++buckets[bucketOf(nanoseconds)];
    ++total;
    largest = std::max(largest, nanoseconds);
}

void LatencyHistogram::merge(const LatencyHistogram& other) {
    for (std::size_t i = 0; i < bucketCount; ++i) buckets[i] += other.buckets[i];
    total += other.total;
    largest = std::max(largest, other.largest);
}

std::uint64_t LatencyHistogram::quantile(double q) const {
    if (total == 0) return 0;
    const double wanted = std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(total));
    // Ranks count from 1, so q = 0 means the smallest value; with 10 values, q = 0.95 gives rank
    // 10.
    const std::uint64_t rank = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(wanted));
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < bucketCount; ++i) {
        seen += buckets[i];
        // The middle of the bucket is within half a bucket's width of every value in it.
        if (seen >= rank) return std::min(largest, lowestOf(i) + widthOf(i) / 2);
    }
    return largest;
}

void LatencyHistogram::write(std::ostream& out) const {
    // The buckets that hold anything, as "index:count", after the total and the maximum.
    out << total << ' ' << largest;
    for (std::size_t bucket = 0; bucket < bucketCount; ++bucket)
        if (buckets[bucket] != 0) out << ' ' << bucket << ':' << buckets[bucket];
    out << '\n';
}

std::optional<LatencyHistogram> LatencyHistogram::read(std::istream& in) {
    LatencyHistogram histogram;
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    std::istringstream fields(line);
    if (!(fields >> histogram.total >> histogram.largest)) return std::nullopt;
    std::uint64_t counted = 0;
    std::size_t bucket = 0;
    char colon = 0;
    std::uint64_t count = 0;
    while (fields >> bucket >> colon >> count) {
        if (colon != ':' || bucket >= bucketCount) return std::nullopt;
        histogram.buckets[bucket] += count;
        counted += count;
    }
    // Stopping before the end means a malformed field; a differing sum means buckets and total
    // disagree.
    if (!fields.eof() || counted != histogram.total) return std::nullopt;
    return histogram;
}

}  // namespace relayload
