#pragma once
// Random: the pseudo-random source of one device, or of one component that wants its own.
//
// Every generator of the game comes from here. A generator made with fromEntropy() is seeded from the
// standard entropy source mixed with the clock, so two generators made in the same millisecond still
// differ; a generator made from a seed repeats its sequence exactly, which is what tools and tests use.
// Draws are computed by our own code (no std:: distributions), so a seed gives the same sequence on every
// standard library.

#include <cstdint>

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed);

    // A generator seeded from std::random_device and the high-resolution clock.
    static Random fromEntropy();

    // The next raw 64-bit value.
    std::uint64_t nextBits();
    // A uniform integer in [low, high], both ends included; low when high < low.
    std::int64_t nextIntInclusive(std::int64_t low, std::int64_t high);
    // A uniform integer in [low, highExclusive); low when the range is empty.
    std::int64_t nextIntBelow(std::int64_t low, std::int64_t highExclusive);
    // A uniform double in [0, 1).
    double nextDouble();
    // A seed for a new, independent generator (the device hands these to components).
    std::uint64_t nextSeed() { return nextBits(); }

private:
    std::uint64_t state[4];
};

}  // namespace engine
