/*
 * Decides from a request's Accept-Encoding value whether one coding may be sent. acceptsEncoding
 * splits the value at commas, isRefusal looks through each entry's parameters for a q-value, and
 * the coding's own entry outranks the wildcard.
 */
#include "relay/AcceptEncoding.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace relay {

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool sameToken(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// A q-value of 0 ("q=0", "q=0.0", "q=0.000") refuses the coding; anything else, or none, accepts it.
bool isRefusal(std::string_view parameters) {
    while (!parameters.empty()) {
        const std::size_t semicolon = parameters.find(';');
        const std::string_view parameter = trimmed(parameters.substr(0, semicolon));
        parameters = semicolon == std::string_view::npos ? std::string_view{} : parameters.substr(semicolon + 1);
        if (parameter.size() < 2 || std::tolower(static_cast<unsigned char>(parameter[0])) != 'q' || parameter[1] != '=')
            continue;
        const std::string_view value = trimmed(parameter.substr(2));
        // "0.000" holds only zeros and dots and refuses; "0.001" holds a 1 and accepts, as does an
        // empty value.
        return !value.empty() && value.find_first_not_of("0.") == std::string_view::npos;
    }
    return false;
}

}  // namespace

bool acceptsEncoding(std::string_view header, std::string_view coding) {
    // Unset means not mentioned, which differs from refused. For "gzip;q=0, *", gzip is refused by
    // its own entry while br is accepted through the wildcard, whatever the order of the entries.
    // If a coding is repeated, its last entry counts.
    std::optional<bool> named;
    std::optional<bool> wildcard;
    while (!header.empty()) {
        const std::size_t comma = header.find(',');
        const std::string_view entry = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view{} : header.substr(comma + 1);
        const std::size_t semicolon = entry.find(';');
        const std::string_view token = trimmed(entry.substr(0, semicolon));
        const bool accepted =
            !isRefusal(semicolon == std::string_view::npos ? std::string_view{} : entry.substr(semicolon + 1));
        if (sameToken(token, coding)) named = accepted;
        else if (token == "*") wildcard = accepted;
    }
    return named.value_or(wildcard.value_or(false));
}

}  // namespace relay
