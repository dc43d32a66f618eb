/*
 * Checks the mapping between card codes and card indices in both directions, and the text a card
 * shows. The generated deck is the yardstick: an index must name the code at its place there, and
 * that code must parse back to the same index. Two tables of cases then pin which texts are
 * refused and which come back unchanged.
 */
#include "cards/CardCode.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "cards/Deck.h"

namespace cards {
namespace {

TEST(CardCode, EveryIndexNamesItsPlaceInTheGeneratedDeck) {
    const auto deck = Deck::GenerateDeck();
    for (CardIndex index = 0; index < CARD_COUNT; ++index) {
        EXPECT_EQ(cardCodeOf(index), deck[index]);
        EXPECT_EQ(parseCardCode(deck[index]), index) << deck[index];
        EXPECT_EQ(Deck::suits[static_cast<std::size_t>(suitOf(index))], deck[index].substr(0, 1));
        EXPECT_EQ(Deck::values[static_cast<std::size_t>(valueOf(index))], deck[index].substr(1));
    }
}

TEST(CardCode, AcceptsOnlyTheExactCodes) {
    struct Case {
        std::string_view text;
        std::optional<CardIndex> index;
    };
    using namespace std::string_view_literals;
    // D10 is 35 because D is the third suit and 10 the tenth value: 2 * 13 + 9. The SA with a NUL
    // after it needs the sv suffix: a view made from the plain literal would end before the NUL
    // and parse as SA.
    const Case cases[] = {
        {"SA", 0},       {"S10", 9},      {"SK", 12},      {"CA", 13},         {"D10", 35},  {"HK", 51},
        {"", {}},        {"S", {}},       {"sa", {}},      {"Sa", {}},         {"S1", {}},   {"S01", {}},
        {"S11", {}},     {"S10 ", {}},    {" SA", {}},     {"SA\0"sv, {}},     {"AS", {}},   {"X5", {}},
        {"10", {}},      {"SQK", {}},     {"H100", {}},    {"ST", {}},         {"S0", {}},   {"SB", {}},
        {"H1O", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseCardCode(c.text), c.index) << "'" << c.text << "'";
        EXPECT_EQ(isCardCode(c.text), c.index.has_value()) << "'" << c.text << "'";
    }
}

// A card reads as its face shows it: value, then the suit's symbol; what is no card stays as it was.
TEST(CardCode, AFaceTextIsTheValueAndTheSuitSymbol) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"SA", "A\u2660"}, {"CK", "K\u2663"}, {"DQ", "Q\u2666"}, {"H10", "10\u2665"}, {"C2", "2\u2663"},
        {"", ""},           {"sa", "sa"},       {"X5", "X5"},
    };
    for (const auto& [code, face] : cases) EXPECT_EQ(cardFaceText(code), face) << "'" << code << "'";
}

}  // namespace
}  // namespace cards
