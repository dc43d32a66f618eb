/*
 * Turns a request target into a relative file name or an error status. The order of the steps
 * matters: the query is cut off, the slash and length are checked, the rest is decoded, and only
 * then is each name judged. An escaped dot, slash or backslash therefore meets the same rules as a
 * plain one.
 */
#include "relay/WebPath.h"

#include <optional>

namespace relay {

namespace {

std::optional<int> hexValue(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    return std::nullopt;
}

// Percent escapes decoded; nothing when an escape is broken or a byte is NUL or another control.
std::optional<std::string> decoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        unsigned char byte = static_cast<unsigned char>(text[index]);
        if (byte == '%') {
            // Both digits must lie within the text: "%4" at the end is refused, while in a closing
            // "%41" index + 2 is the last byte.
            if (index + 2 >= text.size()) return std::nullopt;
            const auto high = hexValue(text[index + 1]);
            const auto low = hexValue(text[index + 2]);
            if (!high || !low) return std::nullopt;
            byte = static_cast<unsigned char>(*high * 16 + *low);
            index += 2;
        }
        if (byte < 0x20 || byte == 0x7f) return std::nullopt;
        out += static_cast<char>(byte);
    }
    return out;
}

bool isServableName(std::string_view name) {
    return !name.empty() && name.front() != '.';
}

}  // namespace

WebPath webPathOf(std::string_view target) {
    // Cut before decoding, so an escaped "%3F" stays part of the name. Without either mark the
    // whole target is kept.
    target = target.substr(0, target.find_first_of("?#"));
    if (target.empty() || target.front() != '/') return WebPath{400, {}};
    if (target.size() > maxWebTargetBytes) return WebPath{404, {}};
    std::optional<std::string> path = decoded(target.substr(1));
    if (!path) return WebPath{400, {}};
    if (path->empty()) return WebPath{200, "index.html"};
    if (path->find('\\') != std::string::npos) return WebPath{404, {}};
    std::size_t begin = 0;
    while (true) {
        const std::size_t slash = path->find('/', begin);
        const std::string_view name =
            std::string_view(*path).substr(begin, slash == std::string::npos ? std::string::npos : slash - begin);
        // "a//b" gives an empty name on the second turn, and "a/" gives one on its last turn,
        // where begin equals the path's length.
        if (!isServableName(name)) return WebPath{404, {}};
        if (slash == std::string::npos) break;
        begin = slash + 1;
    }
    return WebPath{200, std::move(*path)};
}

}  // namespace relay
