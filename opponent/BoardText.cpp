/*
 * Reads a board from text in three passes: split at the commas, check and store each entry, then
 * list the deck's other codes. The first fault found returns a message in place of the board, so a
 * partly filled board never reaches the caller.
 */
#include "opponent/BoardText.h"

#include <algorithm>
#include <array>
#include <optional>

#include "cards/CardCode.h"
#include "cards/Deck.h"
#include "opponent/MoveSelection.h"

namespace opponent {

std::variant<BoardFromText, std::string> parseBoardText(std::string_view text) {
    std::vector<std::string_view> entries;
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        // The piece after the last comma counts too, even when empty: "SA," gives two entries and
        // empty text gives one.
        entries.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (entries.size() != boardCellCount)
        return "expected " + std::to_string(boardCellCount) + " cells separated by commas, got " +
               std::to_string(entries.size());

    BoardFromText board;
    // The cell that holds each card index, or -1 while the card is unplaced, so a repeat can name
    // both cells.
    std::array<int, cards::CARD_COUNT> cellOf;
    cellOf.fill(-1);
    for (std::size_t cell = 0; cell < entries.size(); ++cell) {
        const std::string_view entry = entries[cell];
        if (entry == "-") {
            board.cells.emplace_back();
            continue;
        }
        const std::optional<cards::CardIndex> index = cards::parseCardCode(entry);
        if (!index)
            return "cell " + std::to_string(cell) + " holds '" + std::string(entry) +
                   "', which is no card code (- marks an empty cell)";
        if (cellOf[*index] >= 0)
            return std::string(entry) + " lies on cells " + std::to_string(cellOf[*index]) + " and " +
                   std::to_string(cell);
        cellOf[*index] = static_cast<int>(cell);
        board.cells.emplace_back(entry);
    }
    // Codes are compared as text and keep the deck's order; the "" of an empty cell removes none
    // of them.
    for (std::string& code : cards::Deck::GenerateDeck())
        if (std::find(board.cells.begin(), board.cells.end(), code) == board.cells.end())
            board.remaining.push_back(std::move(code));
    return board;
}

}  // namespace opponent
