#pragma once
// From a request's target to the name of a file under the web root, decoded once and checked before any
// file is looked at: what it cannot name is refused here, and the open (OpenBeneath.h) checks again.

#include <cstddef>
#include <string>
#include <string_view>

namespace relay {

// A target longer than this names no file of a web build; it is refused before it is decoded.
inline constexpr std::size_t maxWebTargetBytes = 512;

struct WebPath {
    unsigned status = 200;  // 400: malformed (a bad escape, a NUL or control byte, no leading "/"); 404: no file
    std::string path;       // with 200: plain names joined by "/", e.g. "index.html", "icons/icon-192.png"
};

// The query and fragment are ignored; "/" is "index.html". Escapes are decoded once, so "%252e" names a
// file called "%2e". Refused with 404: "." and ".." parts and every other name starting with "." (hidden
// files), empty parts ("//", a trailing "/"), backslashes, and overlong targets.
WebPath webPathOf(std::string_view target);

}  // namespace relay
