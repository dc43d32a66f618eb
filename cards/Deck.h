#pragma once
// Deck: the generated order of the 52 card codes and the shuffle the host applies once per round.
//
// Both operations are class-level; GenerateDeck hands back a fresh list the caller owns. As a component of
// the game screen it also carries the face pictures that card objects look up.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cards/CardCode.h"
#include "engine/Component.h"
#include "engine/Pictures.h"
#include "engine/Random.h"

namespace cards {

// A player's secret for the deal of an online round (docs/protocol.md, "The deal").
using DealSecret = std::array<std::uint8_t, 32>;

class Deck final : public engine::Behaviour<Deck> {
public:
    // The 52 face pictures, in generated-deck order; supplied with the screen.
    std::vector<engine::PictureId> cardFaces;

    static constexpr std::array<std::string_view, SUIT_COUNT> suits = SUIT_TEXTS;
    static constexpr std::array<std::string_view, VALUE_COUNT> values = VALUE_TEXTS;

    // The 52 codes: suits in `suits` order, and within a suit values in `values` order.
    static std::vector<std::string> GenerateDeck();

    // Fisher–Yates from the end. The draw includes the position being fixed (k in [0, n - 1] before n is
    // decreased), which is what makes every permutation equally likely; drawing from [0, n - 2] instead
    // would only ever produce single cycles. Lists of 0 or 1 elements draw nothing.
    template <typename T>
    static void Shuffle(std::span<T> list, engine::Random& random) {
        std::size_t n = list.size();
        while (n > 1) {
            const auto k = static_cast<std::size_t>(random.nextIntInclusive(0, static_cast<std::int64_t>(n) - 1));
            --n;
            using std::swap;
            swap(list[k], list[n]);
        }
    }

    template <typename T>
    static void Shuffle(std::vector<T>& list, engine::Random& random) {
        Shuffle(std::span<T>(list), random);
    }

    // A fresh generator per call. It is seeded from the entropy source rather than the millisecond tick
    // count, because two decks shuffled within one millisecond would otherwise come out equal.
    template <typename T>
    static void Shuffle(std::vector<T>& list) {
        engine::Random random = engine::Random::fromEntropy();
        Shuffle(std::span<T>(list), random);
    }

    // [The deck of an online round] The generated deck, shuffled as above by a generator made from `seed`
    // (engine::Random: SplitMix64 spreads the seed over the four words of xoshiro256**, and a draw from
    // [0, n - 1] drops raw values below 2^64 mod n). The same seed gives the same order on every device.
    static std::vector<std::string> SeededDeck(std::uint64_t seed);
    // The seed of an online round's deck: the first 8 bytes, read big-endian, of the SHA-256 of the text
    // "Pellandry deal seed", then player 1's secret, then player 2's. The order is fixed, and each secret
    // was committed to before the other was known, so neither player's choice decides the seed.
    static std::uint64_t SeedOfSecrets(const DealSecret& player1, const DealSecret& player2);
};

}  // namespace cards
