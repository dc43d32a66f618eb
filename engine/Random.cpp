#include "engine/Random.h"

#include <chrono>
#include <random>

namespace engine {
namespace {

std::uint64_t splitMix64(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

Random::Random(std::uint64_t seed) {
    // xoshiro256** must not start from all zeros; SplitMix64 spreads any seed, zero included.
    for (auto& word : state) word = splitMix64(seed);
}

Random Random::fromEntropy() {
    std::random_device device;
    const std::uint64_t entropy = (std::uint64_t{device()} << 32) ^ device();
    const auto ticks = static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
    return Random(entropy ^ (ticks * 0x9e3779b97f4a7c15ULL));
}

std::uint64_t Random::nextBits() {
    const std::uint64_t result = rotl(state[1] * 5, 7) * 9;
    const std::uint64_t t = state[1] << 17;
    state[2] ^= state[0];
    state[3] ^= state[1];
    state[1] ^= state[2];
    state[0] ^= state[3];
    state[2] ^= t;
    state[3] = rotl(state[3], 45);
    return result;
}

std::int64_t Random::nextIntInclusive(std::int64_t low, std::int64_t high) {
    if (high <= low) return low;
    const std::uint64_t span = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low) + 1;
    if (span == 0) return static_cast<std::int64_t>(nextBits());  // the whole 64-bit range
    // Drop the lowest (2^64 mod span) raw values, so the rest is a whole number of spans and every
    // value is equally likely.
    const std::uint64_t threshold = (0 - span) % span;
    std::uint64_t draw = nextBits();
    while (draw < threshold) draw = nextBits();
    return low + static_cast<std::int64_t>(draw % span);
}

std::int64_t Random::nextIntBelow(std::int64_t low, std::int64_t highExclusive) {
    if (highExclusive <= low) return low;
    return nextIntInclusive(low, highExclusive - 1);
}

double Random::nextDouble() { return static_cast<double>(nextBits() >> 11) * 0x1.0p-53; }

}  // namespace engine
