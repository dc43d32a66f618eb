/*
 * Parses plain decimal text and wraps that parse in a range check for the option parser.
 */
#include "apps/cli/Numbers.h"

#include <charconv>
#include <string>

#include "apps/cli/Messages.h"

namespace cli {

std::optional<std::uint64_t> parseDecimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    for (const char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t number = 0;
    // Digits alone can still overflow: 18446744073709551616 is one past the largest value and
    // yields nothing.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

CLI::Validator decimalIn(std::uint64_t lowest, std::uint64_t highest) {
    const std::string range = "a decimal number from " + std::to_string(lowest) + " to " + std::to_string(highest);
    // The validator runs after this call has ended, so the lambda holds copies of the bounds and
    // the range text.
    return CLI::Validator(
        [lowest, highest, range](std::string& text) -> std::string {
            const std::optional<std::uint64_t> number = parseDecimal(text);
            if (!number || *number < lowest || *number > highest) return "expected " + range + ", got " + shownInput(text);
            // The parser reads a leading 0 as octal; plain digits it reads as written.
            text = std::to_string(*number);
            return {};
        },
        "");
}

}  // namespace cli
