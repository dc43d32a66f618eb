/*
 * Builds the ordered deck and, for online rounds, turns two secrets into a hash, the hash into a
 * seed and the seed into a shuffle of that deck.
 */
#include "cards/Deck.h"

#include "cards/Sha256.h"

namespace cards {

std::vector<std::string> Deck::GenerateDeck() {
    std::vector<std::string> deck;
    deck.reserve(CARD_COUNT);
    for (const std::string_view suit : suits) {
        for (const std::string_view value : values) {
            std::string code(suit);
            code += value;
            deck.push_back(std::move(code));
        }
    }
    return deck;
}

std::vector<std::string> Deck::SeededDeck(std::uint64_t seed) {
    std::vector<std::string> deck = GenerateDeck();
    engine::Random random(seed);
    Shuffle(deck, random);
    return deck;
}

std::uint64_t Deck::SeedOfSecrets(const DealSecret& player1, const DealSecret& player2) {
    Sha256 hash;
    hash.add("Pellandry deal seed");
    hash.add(player1);
    hash.add(player2);
    const Digest digest = hash.finish();
    std::uint64_t seed = 0;
    // Leading bytes 0x01, 0x02 give 0x0102 after two steps; eight steps exactly fill the 64 bits.
    for (std::size_t i = 0; i < 8; ++i) seed = seed << 8 | digest[i];
    return seed;
}

}  // namespace cards
