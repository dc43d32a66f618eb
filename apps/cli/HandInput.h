#pragma once
// Reading a hand typed by a person or a script. Unlike the scoring itself, the tools refuse what is no real
// hand, so that a typo is reported instead of being scored as a card worth nothing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Why `codes` is no hand (a text that is not one of the 52 codes, a code given twice, more than five codes),
// naming the first offending input; nothing if it is a hand of 0 to 5 cards.
std::optional<std::string> findHandError(const std::vector<std::string>& codes);

// The blank-separated words of one line (spaces, tabs, and a carriage return of a CRLF line end).
void splitWords(std::string_view line, std::vector<std::string>& words);

}  // namespace cli
