/*
 * Works out a hand's cells, title and neighbours from its name alone, on a board of five by five
 * cells numbered from 0, row by row.
 */
#include "table/HandNames.h"

namespace table {

std::optional<HandDescription> describeHand(std::string_view handName) {
    HandDescription hand;
    if (handName.starts_with("Crib")) {
        hand.cells = {4, 8, 12, 16, 20};
        hand.title = "Crib";
        return hand;
    }
    const bool row = handName.starts_with("Row");
    if (!row && !handName.starts_with("Column")) return std::nullopt;
    const char last = handName.empty() ? '0' : handName.back();
    // A last character outside 0 to 4 counts as 0.
    const int digit = last >= '0' && last <= '4' ? last - '0' : 0;
    const std::string kind = row ? "Row" : "Column";
    // "Row3" gives 15 to 19; "Column2" gives 2, 7, 12, 17 and 22.
    for (int i = 0; i < 5; ++i) hand.cells[static_cast<std::size_t>(i)] = row ? 5 * digit + i : digit + 5 * i;
    hand.title = kind + " " + std::to_string(digit + 1);
    if (digit < 4) hand.next = kind + std::to_string(digit + 1);
    if (digit > 0) hand.previous = kind + std::to_string(digit - 1);
    return hand;
}

}  // namespace table
