/*
 * Hashes a token in one OpenSSL call.
 */
#include "relay/TokenHash.h"

#include <openssl/sha.h>

namespace relay {

std::string hashToken(std::string_view token) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(token.data()), token.size(), digest);
    // The length is given because a digest may contain zero bytes.
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

}  // namespace relay
