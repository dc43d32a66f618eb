/*
 * Decides whether a text is an http or https address by checking length, characters, scheme and
 * host in turn, without parsing the rest.
 */
#include "engine/WebLink.h"

#include <algorithm>
#include <cctype>

namespace engine {

namespace {

// Only `text` is lowered, so `prefix` must be given in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char wanted, char given) { return std::tolower(static_cast<unsigned char>(given)) == wanted; });
}

}  // namespace

bool isWebLink(std::string_view text) {
    if (text.size() > maxWebLinkLength) return false;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7f; })) return false;
    std::string_view rest;
    if (startsWithNoCase(text, "https://"))
        rest = text.substr(8);
    else if (startsWithNoCase(text, "http://"))
        rest = text.substr(7);
    else
        return false;
    // The host: whatever comes before the first '/', '?' or '#', without a user part.
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // The host starts after the last '@': "user@host:80" leaves "host:80". The port stays on.
    const std::string_view host = authority.substr(authority.rfind('@') == std::string_view::npos ? 0 : authority.rfind('@') + 1);
    // A leading ':' means a port with no host before it.
    return !host.empty() && host.front() != ':';
}

}  // namespace engine
