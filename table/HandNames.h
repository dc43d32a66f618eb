#pragma once
// The hands that a round summary can show: "Row0".."Row4", "Column0".."Column4" and "Crib", with their
// cells, titles and neighbours.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace table {

struct HandDescription {
    std::array<int, 5> cells{};
    std::string title;                   // "Row 1", "Column 3", "Crib"
    std::optional<std::string> next;     // the neighbouring hand of the same kind, if any
    std::optional<std::string> previous;
};

// Nothing for a name that begins with none of "Row", "Column", "Crib". The digit is the last character.
std::optional<HandDescription> describeHand(std::string_view handName);

}  // namespace table
