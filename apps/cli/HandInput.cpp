/*
 * Checks the codes of a hand and cuts a line into words, without keeping any state between calls.
 */
#include "apps/cli/HandInput.h"

#include <algorithm>

#include "apps/cli/Messages.h"
#include "cards/CardCode.h"

namespace cli {

std::optional<std::string> findHandError(const std::vector<std::string>& codes) {
    for (auto code = codes.begin(); code != codes.end(); ++code) {
        if (!cards::isCardCode(*code)) return shownInput(*code) + " is not a card code";
        // Searches only the codes before this one, so the second of two equal codes is reported.
        if (std::find(codes.begin(), code, *code) != code) return "'" + *code + "' is given twice";
    }
    if (codes.size() > 5) return std::to_string(codes.size()) + " codes given, a hand holds at most 5";
    return std::nullopt;
}

void splitWords(std::string_view line, std::vector<std::string>& words) {
    constexpr std::string_view blanks = " \t\r\v\f";
    words.clear();
    std::size_t start = line.find_first_not_of(blanks);
    while (start != std::string_view::npos) {
        // The last word may have no blank after it; min then turns npos into the line's length.
        const std::size_t end = std::min(line.find_first_of(blanks, start), line.size());
        words.emplace_back(line.substr(start, end - start));
        start = line.find_first_not_of(blanks, end);
    }
}

}  // namespace cli
