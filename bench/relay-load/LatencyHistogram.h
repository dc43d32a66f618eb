#pragma once
// LatencyHistogram counts durations in buckets whose width grows with the value (log-linear), so that a run
// of any length keeps a fixed few kilobytes and any quantile is read within 0.4 % of the true value. Each load
// thread records into its own and the run merges them at the end; the maximum is kept exactly.

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>

namespace relayload {

class LatencyHistogram {
public:
    void record(std::uint64_t nanoseconds);
    void merge(const LatencyHistogram& other);

    std::uint64_t count() const { return total; }
    std::uint64_t maximum() const { return largest; }
    // The value below or at which the fraction q (0 to 1) of the records lie; 0 when nothing was recorded.
    std::uint64_t quantile(double q) const;

    // [Several processes] One line of text that another process reads back into a histogram and merges.
    void write(std::ostream& out) const;
    static std::optional<LatencyHistogram> read(std::istream& in);

private:
    // Values below 2^linearBits have a bucket each; above, every power of two is split into
    // 2^(linearBits-1) buckets.
    static constexpr int linearBits = 8;
    static constexpr std::size_t linearCount = std::size_t{1} << linearBits;
    static constexpr std::size_t halfCount = linearCount / 2;
    static constexpr std::size_t bucketCount = linearCount + (64 - linearBits) * halfCount;

    static std::size_t bucketOf(std::uint64_t value);
    static std::uint64_t lowestOf(std::size_t bucket);
    static std::uint64_t widthOf(std::size_t bucket);

    std::array<std::uint64_t, bucketCount> buckets{};
    std::uint64_t total = 0;
    std::uint64_t largest = 0;
};

}  // namespace relayload
