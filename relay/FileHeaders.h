#pragma once
// What a served file's answer says of it, from its name alone: its type, how long it may be cached, and
// the policy of an HTML page.

#include <string_view>

namespace relay {

// By the extension, in any case; application/octet-stream for one not known. Text types say UTF-8.
std::string_view contentTypeOf(std::string_view path);

// A name with a part of 8 or more hex digits before its extension ("game.3f9a1c2b.wasm",
// "game-3f9a1c2b.js"): the build names it by its content, so what it holds never changes.
bool isContentHashed(std::string_view path);

// index.html, the service worker and the manifest are revalidated on every use: a new build reaches every
// player at the next visit. Content-hashed files are kept for good. Anything else is kept a minute, then
// revalidated (its ETag makes that a 304).
std::string_view cacheControlOf(std::string_view path);

// For the HTML pages: scripts and WebAssembly from this origin alone, WebSocket connections to any relay
// (?server= may name another one than the page's), no plugins, no <base>, never inside another site's frame.
inline constexpr std::string_view htmlContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; connect-src 'self' ws: wss:; "
    "img-src 'self' data:; style-src 'self' 'unsafe-inline'; object-src 'none'; base-uri 'none'; "
    "form-action 'none'; frame-ancestors 'none'";

}  // namespace relay
