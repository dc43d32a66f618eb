#pragma once
// The web build served from a folder (--web-root) on the relay's port: GET and HEAD of its files, with
// their types and caching, a precompressed copy when the browser takes one, and never a file outside it.
//
// Each request opens its file afresh, so a folder built again is served at once without a restart; the
// cost, a few system calls, is small beside a connection of its own for every request. The body is read
// from the open file while it is written, so a file of any size takes no more memory than another.

#include <string>

#include "relay/Http.h"

namespace relay {

HttpAnswer serveFile(const std::string& root, const HttpRequest& request);

}  // namespace relay
