#pragma once
// Card codes: the texts that name every card ("SA", "H10", "DQ"), and the compact card index that stands for
// the same card where texts would be too slow.
//
// A card index is a card's position in generated-deck order: suit * 13 + value, with suits S, C, D, H and
// values A, 2 .. 10, J, Q, K. Position 0 is SA, 9 is S10, 13 is CA, 51 is HK. Codes are compared as exact,
// case-sensitive texts: "sa" and "S1" are no card codes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cards {

using CardIndex = std::uint8_t;

inline constexpr int SUIT_COUNT = 4;
inline constexpr int VALUE_COUNT = 13;
inline constexpr int CARD_COUNT = SUIT_COUNT * VALUE_COUNT;

// In generated-deck order; the deck and every code below are built from these two lists.
inline constexpr std::array<std::string_view, SUIT_COUNT> SUIT_TEXTS{"S", "C", "D", "H"};
inline constexpr std::array<std::string_view, VALUE_COUNT> VALUE_TEXTS{"A", "2", "3", "4", "5", "6", "7",
                                                                       "8", "9", "10", "J", "Q", "K"};
// The suits as a card's face shows them (in UTF-8), in the same order.
inline constexpr std::array<std::string_view, SUIT_COUNT> SUIT_SYMBOLS{"\u2660", "\u2663", "\u2666", "\u2665"};

// The index of `text` if it is exactly one of the 52 codes, else nothing.
std::optional<CardIndex> parseCardCode(std::string_view text);

bool isCardCode(std::string_view text);

// The code of a card index; `index` must be below CARD_COUNT.
std::string_view cardCodeOf(CardIndex index);

// A card as a player reads it off its face: its value, then its suit's symbol ("K\u2663" of "CK", "10\u2665"
// of "H10"). A text that is no card code is given back as it is.
std::string cardFaceText(std::string_view code);

// 0 for S .. 3 for H.
constexpr int suitOf(CardIndex index) { return index / VALUE_COUNT; }
// 0 for A .. 12 for K: one less than the card's run value.
constexpr int valueOf(CardIndex index) { return index % VALUE_COUNT; }

constexpr CardIndex cardIndexOf(int suit, int value) {
    return static_cast<CardIndex>(suit * VALUE_COUNT + value);
}

}  // namespace cards
