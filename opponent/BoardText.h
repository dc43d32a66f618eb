#pragma once
// BoardText: a board written as text, the way the command line takes it: the 25 cells in cell order,
// separated by commas, each a card code or "-" for an empty cell ("SA,-,-,H10,...").

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace opponent {

struct BoardFromText {
    std::vector<std::string> cells;      // 25 codes, "" for an empty cell
    std::vector<std::string> remaining;  // the 52 codes in generated order, less those on the board
};

// The board, or what is wrong with it: not 25 entries, an entry that is no card code, a code on two cells.
std::variant<BoardFromText, std::string> parseBoardText(std::string_view text);

}  // namespace opponent
