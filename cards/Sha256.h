#pragma once
// Sha256: the SHA-256 digest (FIPS 180-4) of a run of bytes, for the deal of an online round: the
// commitments to the players' secrets and the seed of the shuffle are digests (docs/protocol.md, "The
// deal"). Our own, so that the game's folders need no cryptography library; speed does not matter here,
// a few digests a round.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace cards {

using Digest = std::array<std::uint8_t, 32>;

class Sha256 {
public:
    Sha256();
    void add(std::span<const std::uint8_t> bytes);
    void add(std::string_view text);
    // The digest of everything added; the hash is spent afterwards.
    Digest finish();

private:
    void compress(const std::uint8_t* block);

    std::array<std::uint32_t, 8> h;
    std::array<std::uint8_t, 64> block{};
    std::size_t filled = 0;
    std::uint64_t length = 0;  // bytes added
};

Digest sha256(std::span<const std::uint8_t> bytes);
Digest sha256(std::string_view text);

// Lower-case hexadecimal, two digits a byte.
std::string hexOf(std::span<const std::uint8_t> bytes);

}  // namespace cards
