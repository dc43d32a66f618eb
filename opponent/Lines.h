#pragma once
// Lines: the board lines that a card placed on a cell joins, and the k-card combinations used to imagine
// how a line could still be completed.
//
// A line is a player's row or column through a cell: player 1 scores rows, every other player number
// columns. The crib is named by the cell and player number -1, -1, which the same key rule turns into
// "-1-1", a key no row or column can have. Numbers outside the board are not refused: they fall into
// row 4 for player 1 and, for columns, into a remainder that may be negative (and then matches no cell),
// exactly as the line index rule has it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace opponent {

inline constexpr std::int32_t cribSpaceNumber = -1;  // with cribPlayerNumber, the name of the crib
inline constexpr std::int32_t cribPlayerNumber = -1;

// The row (player 1) or column (any other player number) through a cell.
std::int32_t lineIndexOf(std::int32_t spaceNumber, std::int32_t playerNumber);

// The player number's digits followed by the line index's: "13" is player 1's row 3, "20" player 2's
// column 0, "-1-1" the crib.
std::string lineKeyOf(std::int32_t spaceNumber, std::int32_t playerNumber);

// The cell numbers of the line through a cell, the cell itself included, in board order. Five for a row
// or a column of a cell on the board; none for a column asked with a negative cell number.
struct LineCells {
    std::array<std::int32_t, 5> cells{};
    std::size_t count = 0;

    const std::int32_t* begin() const { return cells.data(); }
    const std::int32_t* end() const { return cells.data() + count; }
};
LineCells lineCellsOf(std::int32_t spaceNumber, std::int32_t playerNumber);

// The combinations of `length` elements of a list, walked lazily in the order of the recursive rule:
// every combination of length - 1 in its order, each followed in turn by every later-compared element
// of the list in list order. So from (b, a, c) with length 2 come (b, c), (a, b), (a, c). Elements that
// compare equal never stand in one combination. A length below 1 gives no combination.
//
// The range keeps its own copy of the list; a combination read from an iterator is valid until the
// iterator moves.
template <class T>
class KCombinations {
public:
    KCombinations(std::vector<T> list, int length) : items(std::move(list)), size(length) {}

    class iterator {
    public:
        using value_type = std::vector<T>;
        using difference_type = std::ptrdiff_t;

        iterator() = default;
        const std::vector<T>& operator*() const { return current; }
        const std::vector<T>* operator->() const { return &current; }
        iterator& operator++() {
            if (items != nullptr) seek(current.size() - 1, positions.back() + 1);
            return *this;
        }
        void operator++(int) { ++*this; }
        friend bool operator==(const iterator& a, const iterator& b) { return a.items == b.items && a.positions == b.positions; }

    private:
        friend class KCombinations;

        iterator(const std::vector<T>& list, int length) : items(&list) {
            if (length < 1 || list.empty()) {
                items = nullptr;
                return;
            }
            positions.assign(static_cast<std::size_t>(length), 0);
            current.assign(static_cast<std::size_t>(length), list.front());
            seek(0, 0);
        }

        // Finds the next combination whose element at `level` stands at `from` or later in the list,
        // keeping the elements before `level`; at the end the iterator becomes the end iterator.
        void seek(std::size_t level, std::size_t from) {
            const std::vector<T>& list = *items;
            for (;;) {
                std::size_t p = from;
                while (p < list.size() && level > 0 && !(current[level - 1] < list[p])) ++p;
                if (p < list.size()) {
                    positions[level] = p;
                    current[level] = list[p];
                    if (level + 1 == positions.size()) return;
                    ++level;
                    from = 0;
                    continue;
                }
                if (level == 0) {
                    items = nullptr;
                    positions.clear();
                    current.clear();
                    return;
                }
                --level;
                from = positions[level] + 1;
            }
        }

        const std::vector<T>* items = nullptr;  // null at the end
        std::vector<std::size_t> positions;     // where each element of the combination stands in the list
        std::vector<T> current;
    };

    iterator begin() const { return iterator(items, size); }
    iterator end() const { return iterator(); }

private:
    std::vector<T> items;
    int size;
};

}  // namespace opponent
