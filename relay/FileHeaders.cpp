/*
 * Derives a served file's Content-Type and Cache-Control from its path alone, without opening the
 * file. Both answers start from the last path component and its lower-cased extension. The type
 * comes from a table lookup, and the cache rule from a few fixed names first and then from a
 * search for a hash in the name.
 */
#include "relay/FileHeaders.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace relay {

namespace {

std::string_view fileName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The dot is looked for in the file name only, so "v1.2/README" has no extension, while
// "a/Logo.PNG" gives "png". A name without a dot, or ending in one, gives an empty string.
std::string lowerExtension(std::string_view path) {
    const std::string_view name = fileName(path);
    const std::size_t dot = name.rfind('.');
    std::string extension(dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// Keys must be lower case, as they are compared with a lowered extension. The size must equal the
// number of entries: a spare slot would have an empty key and match names without an extension.
constexpr std::array<std::pair<std::string_view, std::string_view>, 27> typesByExtension{{
    {"html", "text/html; charset=utf-8"},
    {"htm", "text/html; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"wasm", "application/wasm"},
    {"css", "text/css; charset=utf-8"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"webmanifest", "application/manifest+json"},
    {"txt", "text/plain; charset=utf-8"},
    {"xml", "application/xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"svg", "image/svg+xml"},
    {"ico", "image/x-icon"},
    {"woff2", "font/woff2"},
    {"woff", "font/woff"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"wav", "audio/wav"},
    {"ogg", "audio/ogg"},
    {"mp3", "audio/mpeg"},
    {"data", "application/octet-stream"},
    {"bin", "application/octet-stream"},
}};

bool isHexRun(std::string_view part) {
    return part.size() >= 8 && std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isxdigit(c); });
}

}  // namespace

std::string_view contentTypeOf(std::string_view path) {
    const std::string extension = lowerExtension(path);
    for (const auto& [known, type] : typesByExtension)
        if (extension == known) return type;
    return "application/octet-stream";
}

bool isContentHashed(std::string_view path) {
    std::string_view name = fileName(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    name = name.substr(0, dot);  // the extension itself is never the hash
    std::size_t begin = 0;
    while (begin <= name.size()) {
        // For "game.3f9a1c2b" the parts are [0, 4) and [5, 13), and the second one matches.
        // Without the min, a missing separator would give npos, and adding 1 would wrap begin to 0
        // and never end the loop.
        const std::size_t end = std::min(name.find_first_of(".-_", begin), name.size());
        if (isHexRun(name.substr(begin, end - begin))) return true;
        begin = end + 1;
    }
    return false;
}

std::string_view cacheControlOf(std::string_view path) {
    const std::string_view name = fileName(path);
    const std::string extension = lowerExtension(path);
    // Tested before the hash, so a web manifest with a hashed name is still revalidated.
    if (name == "index.html" || name == "sw.js" || name == "service-worker.js" || name == "manifest.json" ||
        extension == "webmanifest")
        return "no-cache";
    // 31536000 seconds are 365 days.
    if (isContentHashed(path)) return "public, max-age=31536000, immutable";
    return "public, max-age=60, must-revalidate";
}

}  // namespace relay
