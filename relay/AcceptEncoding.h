#pragma once
// Reading a request's Accept-Encoding, to choose a precompressed file.

#include <string_view>

namespace relay {

// Whether the header's value accepts `coding` ("br", "gzip"): named with a q-value above 0, or, when not
// named, covered by "*" with a q-value above 0. An empty value accepts nothing but the file as it is.
bool acceptsEncoding(std::string_view header, std::string_view coding);

}  // namespace relay
