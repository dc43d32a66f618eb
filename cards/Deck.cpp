#include "cards/Deck.h"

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

}  // namespace cards
