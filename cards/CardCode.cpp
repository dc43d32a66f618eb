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

std::optional<CardIndex> parseCardCode(std::string_view text) {
    if (text.size() < 2 || text.size() > 3) return std::nullopt;
    for (CardIndex index = 0; index < CARD_COUNT; ++index) {
        if (CODE_TEXTS[index].view() == text) return index;
    }
    return std::nullopt;
}

bool isCardCode(std::string_view text) { return parseCardCode(text).has_value(); }

std::string_view cardCodeOf(CardIndex index) {
    assert(index < CARD_COUNT);
    return CODE_TEXTS[index].view();
}

}  // namespace cards
