#pragma once
// One HTTP exchange written byte for byte as the test spells it, over plain TCP or TLS, and everything the
// relay sends back up to its close: so a target reaches the relay exactly as a hostile client would send
// it, and a HEAD answer shows whether any body followed its header.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace test {

struct RawResponse {
    int status = 0;                             // 0: no status line came
    std::map<std::string, std::string> headers;  // by name in lower case
    std::string body;                           // every byte after the header

    std::string header(const std::string& lowerCaseName) const;
    bool has(const std::string& lowerCaseName) const { return headers.contains(lowerCaseName); }
};

// "METHOD TARGET HTTP/1.1" with Host and the given header lines ("Accept-Encoding: br").
std::string requestText(const std::string& method, const std::string& target,
                        const std::vector<std::string>& headerLines = {});

// Over TLS when `trustedCertificate` names the PEM file to trust.
RawResponse rawExchange(std::uint16_t port, const std::string& request, const std::string& trustedCertificate = {});

}  // namespace test
