#include "cards/CardCode.h"

#include <cassert>

namespace cards {
namespace {

// Codes are at most three characters, so each fits in a fixed buffer and the whole list is built at
// compile time.
struct CodeText {
    std::array<char, 3> characters{};
    std::size_t length = 0;

    constexpr std::string_view view() const { return {characters.data(), length}; }
};

constexpr std::array<CodeText, CARD_COUNT> buildCodeTexts() {
    std::array<CodeText, CARD_COUNT> texts{};
    for (int suit = 0; suit < SUIT_COUNT; ++suit) {
        for (int value = 0; value < VALUE_COUNT; ++value) {
            CodeText& text = texts[cardIndexOf(suit, value)];
            text.characters[0] = SUIT_TEXTS[suit][0];
            for (const char c : VALUE_TEXTS[value]) text.characters[++text.length] = c;
            ++text.length;
        }
    }
    return texts;
}

constexpr std::array<CodeText, CARD_COUNT> CODE_TEXTS = buildCodeTexts();

}  // namespace

// Decoded directly rather than searched for: the computer opponent reads every code of the board and of
// the cards still to come on each choice.
std::optional<CardIndex> parseCardCode(std::string_view text) {
    if (text.size() < 2 || text.size() > 3) return std::nullopt;
    int suit = 0;
    switch (text[0]) {
        case 'S': suit = 0; break;
        case 'C': suit = 1; break;
        case 'D': suit = 2; break;
        case 'H': suit = 3; break;
        default: return std::nullopt;
    }
    int value = 0;
    if (text.size() == 3) {
        if (text[1] != '1' || text[2] != '0') return std::nullopt;
        value = 9;
    } else {
        switch (text[1]) {
            case 'A': value = 0; break;
            case 'J': value = 10; break;
            case 'Q': value = 11; break;
            case 'K': value = 12; break;
            default:
                if (text[1] < '2' || text[1] > '9') return std::nullopt;
                value = text[1] - '1';
        }
    }
    return cardIndexOf(suit, value);
}

bool isCardCode(std::string_view text) { return parseCardCode(text).has_value(); }

std::string_view cardCodeOf(CardIndex index) {
    assert(index < CARD_COUNT);
    return CODE_TEXTS[index].view();
}

std::string cardFaceText(std::string_view code) {
    const std::optional<CardIndex> card = parseCardCode(code);
    if (!card) return std::string(code);
    return std::string(VALUE_TEXTS[static_cast<std::size_t>(valueOf(*card))]) +
           std::string(SUIT_SYMBOLS[static_cast<std::size_t>(suitOf(*card))]);
}

}  // namespace cards
