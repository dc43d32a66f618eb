/*
 * Builds the link that carries a game code in its fragment, and reads and checks such a fragment
 * on the way back.
 */
#include "menus/Invitation.h"

namespace menus {

namespace {

constexpr std::string_view joinKey = "join=";
constexpr std::size_t codeLength = 4;

}  // namespace

std::string invitationLink(std::string_view page, std::string_view code) {
    std::string link(page);
    // A bare origin names the page at its root.
    const std::size_t scheme = link.find("://");
    // The search starts past the three separator characters, whose own slashes would otherwise
    // pass for a path.
    if (scheme != std::string::npos && link.find('/', scheme + 3) == std::string::npos) link += '/';
    return link + "#" + std::string(joinKey) + std::string(code);
}

std::optional<Invitation> readInvitation(std::string_view fragment) {
    if (fragment.starts_with('#')) fragment.remove_prefix(1);
    if (!fragment.starts_with(joinKey)) return std::nullopt;
    fragment.remove_prefix(joinKey.size());
    constexpr const char* refusal = "That invitation link holds no game code (four letters). Ask for a new link.";
    if (fragment.size() != codeLength) return Invitation{{}, refusal};
    std::string code;
    for (const char c : fragment) {
        // "abCD" gives "ABCD", while one digit or accented letter refuses the whole code; a
        // refusal never carries a partial code.
        if (c >= 'a' && c <= 'z') code += static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z') code += c;
        else return Invitation{{}, refusal};
    }
    return Invitation{code, {}};
}

}  // namespace menus
