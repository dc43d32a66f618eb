#pragma once
// Secrets for the deal of an online round drawn from a seeded generator: for tests that play one device's
// part of the exchange by hand, and for runs that must replay a match exactly.

#include <cstdint>

#include "engine/Random.h"
#include "match/DealExchange.h"

namespace test {

inline cards::DealSecret secretFrom(engine::Random& random) {
    cards::DealSecret secret{};
    for (std::size_t i = 0; i < secret.size(); i += 8) {
        const std::uint64_t word = random.nextBits();
        for (std::size_t b = 0; b < 8; ++b) secret[i + b] = static_cast<std::uint8_t>(word >> (8 * b));
    }
    return secret;
}

inline cards::DealSecret secretFor(std::uint64_t seed) {
    engine::Random random(seed);
    return secretFrom(random);
}

class SeededSecrets final : public match::DealSecretSource {
public:
    explicit SeededSecrets(std::uint64_t seed) : random(seed) {}
    cards::DealSecret draw() override { return secretFrom(random); }

private:
    engine::Random random;
};

}  // namespace test
