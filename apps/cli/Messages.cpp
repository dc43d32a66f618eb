#include "apps/cli/Messages.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace cli {
namespace {

// Room for the quotes, the "..." and a comma around an input that shownInput has cut already.
constexpr std::size_t cleanedRunLimit = shownInputLimit + 10;
constexpr std::size_t cleanedMessageLimit = 400;

// The length of the valid UTF-8 sequence that starts at `at` and its code point, or 0 when there is none
// (a stray continuation byte, a cut sequence, an overlong form, a surrogate, past U+10FFFF).
std::size_t utf8SequenceAt(std::string_view text, std::size_t at, std::uint32_t& codePoint) {
    struct Form {
        unsigned char first, last;  // lead bytes
        std::size_t length;
        std::uint32_t lowest;  // below it, the form is overlong
        unsigned char payload;  // the lead byte's bits of the code point
    };
    constexpr Form forms[] = {{0xC2, 0xDF, 2, 0x80, 0x1F}, {0xE0, 0xEF, 3, 0x800, 0x0F}, {0xF0, 0xF4, 4, 0x10000, 0x07}};
    const auto lead = static_cast<unsigned char>(text[at]);
    const Form* form = nullptr;
    for (const Form& candidate : forms)
        if (lead >= candidate.first && lead <= candidate.last) form = &candidate;
    if (form == nullptr) return 0;
    const std::size_t length = form->length;
    const std::uint32_t lowest = form->lowest;
    codePoint = lead & form->payload;
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    if (codePoint < lowest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    return length;
}

std::string hex(const char* form, unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, form, value);
    return text;
}

// The escaped form of the character at `at`, and how many bytes of the input it stands for.
std::string escapedAt(std::string_view text, std::size_t at, std::size_t& used) {
    used = 1;
    const auto byte = static_cast<unsigned char>(text[at]);
    switch (byte) {
        case '\0': return "\\0";
        case '\t': return "\\t";
        case '\n': return "\\n";
        case '\r': return "\\r";
        default: break;
    }
    if (byte < 0x20 || byte == 0x7F) return hex("\\x%02x", byte);
    if (byte < 0x80) return std::string(1, static_cast<char>(byte));
    std::uint32_t codePoint = 0;
    const std::size_t length = utf8SequenceAt(text, at, codePoint);
    if (length == 0) return hex("\\x%02x", byte);
    used = length;
    if (codePoint <= 0x9F) return hex("\\u%04x", codePoint);
    return std::string(text.substr(at, length));
}

// Escapes `text` up to `limit` characters of the escaped form; tells whether it all fitted.
bool appendEscaped(std::string& out, std::string_view text, std::size_t limit) {
    std::size_t shown = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t used = 0;
        const std::string piece = escapedAt(text, at, used);
        // A character of several bytes counts as one.
        const std::size_t width = used > 1 ? 1 : piece.size();
        if (shown + width > limit) return false;
        out += piece;
        shown += width;
        at += used;
    }
    return true;
}

}  // namespace

std::string shownInput(std::string_view input, std::size_t limit) {
    std::string out = "'";
    if (appendEscaped(out, input, limit)) return out + "'";
    return out + "...' (" + std::to_string(input.size()) + " bytes)";
}

std::string cleanedMessage(std::string_view message) {
    std::string out;
    std::size_t at = 0;
    while (at < message.size()) {
        if (out.size() > cleanedMessageLimit) {
            out += " ... (" + std::to_string(message.size()) + " bytes in all)";
            break;
        }
        if (message[at] == ' ') {
            out += ' ';
            ++at;
            continue;
        }
        const std::size_t end = std::min(message.find(' ', at), message.size());
        const std::string_view run = message.substr(at, end - at);
        if (!appendEscaped(out, run, cleanedRunLimit)) out += "... (" + std::to_string(run.size()) + " bytes)";
        at = end;
    }
    return out;
}

}  // namespace cli
