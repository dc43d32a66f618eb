/*
 * Carries one deal from two commitments to a checked deck. What arrives is filed per player by
 * takeCommitment and takeReveal, and the steps this device sends fall due from those filed values,
 * so its own commitment and secret count only once they have come back through the room. Both the
 * host's deck and every device's check of it are computed from the same two filed secrets.
 */
#include "match/DealExchange.h"

#include <random>

#include "cards/Sha256.h"
#include "engine/App.h"

namespace match {
namespace {

constexpr std::size_t digestDigits = 64;  // 32 bytes in hexadecimal

// Upper-case digits fail too: commitments are compared as text, so each digest may have one
// spelling only.
bool isDigestText(const std::string& text) {
    if (text.size() != digestDigits) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Any number but 1 lands in slot 1, so callers must pass 1 or 2.
std::size_t slotOf(std::int32_t player) { return player == 1 ? 0 : 1; }

}  // namespace

std::string commitmentTo(std::int32_t player, const cards::DealSecret& secret) {
    cards::Sha256 hash;
    hash.add("Pellandry deal commitment");
    // Narrowed to one byte so that the digest does not depend on the width or byte order of an
    // integer.
    const auto playerByte = static_cast<std::uint8_t>(player);
    hash.add(std::span(&playerByte, 1));
    hash.add(secret);
    return cards::hexOf(hash.finish());
}

std::optional<cards::DealSecret> secretOf(const std::string& text) {
    if (!isDigestText(text)) return std::nullopt;
    // Enough for checked text: digits sort before letters, so whatever is above '9' is a to f.
    const auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    cards::DealSecret secret{};
    // High half first: "3f" gives 3 << 4 | 15 = 63.
    for (std::size_t i = 0; i < secret.size(); ++i)
        secret[i] = static_cast<std::uint8_t>(digit(text[2 * i]) << 4 | digit(text[2 * i + 1]));
    return secret;
}

std::vector<std::string> DealExchange::commit(std::int32_t player, const cards::DealSecret& secret) {
    own = Own{player, secret};
    std::vector<std::string> payload{std::to_string(dealRound), commitmentTo(player, secret)};
    // takeCommitment wants three texts from the guest, so a guest's payload built before the
    // host's commitment is in would be ignored.
    if (player == 2 && commitments[0]) payload.push_back(*commitments[0]);
    return payload;
}

std::optional<std::vector<std::string>> DealExchange::revealDue() {
    if (revealSent || !own || !commitments[0] || !commitments[1]) return std::nullopt;
    // Set before anything is sent: the caller must send what it gets, as later calls return
    // nothing.
    revealSent = true;
    return std::vector<std::string>{std::to_string(dealRound), cards::hexOf(own->secret)};
}

std::optional<std::vector<std::string>> DealExchange::deckDue() {
    if (deckSent || !own || own->player != 1 || !complete()) return std::nullopt;
    deckSent = true;
    return cards::Deck::SeededDeck(cards::Deck::SeedOfSecrets(*secrets[0], *secrets[1]));
}

std::optional<std::string> DealExchange::whyNotThisRound(const std::vector<std::string>& payload,
                                                         std::size_t texts) const {
    // Comes first, since the reads by index below rely on the count.
    if (payload.size() != texts) return "the payload is not " + std::to_string(texts) + " texts";
    if (payload[0] != std::to_string(dealRound))
        return "it is for a deal other than round " + std::to_string(dealRound) + "'s";
    for (std::size_t i = 1; i < texts; ++i)
        if (!isDigestText(payload[i])) return "the payload holds no 64 hexadecimal digits";
    return std::nullopt;
}

DealVerdict DealExchange::takeCommitment(std::int32_t player, const std::vector<std::string>& payload) {
    const std::size_t slot = slotOf(player);
    if (const auto why = whyNotThisRound(payload, player == 1 ? 2 : 3)) return DealVerdict::ignore(*why);
    // The first commitment stands; a replaceable one would let a player change secrets after
    // seeing the other's.
    if (commitments[slot]) return DealVerdict::ignore("this player has committed to the deal already");
    if (player == 2) {
        if (!commitments[0]) return DealVerdict::ignore("the guest commits before the host");
        // Left over from before a restart, or meant for another deal: it answers no commitment of this one.
        if (payload[2] != *commitments[0]) return DealVerdict::ignore("it answers another commitment of the host");
    }
    commitments[slot] = payload[1];
    return DealVerdict::take();
}

DealVerdict DealExchange::takeReveal(std::int32_t player, const std::vector<std::string>& payload) {
    const std::size_t slot = slotOf(player);
    if (const auto why = whyNotThisRound(payload, 2)) return DealVerdict::ignore(*why);
    // A secret shown earlier would let the other player pick its own to suit. The comparison below
    // also needs the commitment present.
    if (!commitments[0] || !commitments[1]) return DealVerdict::ignore("a secret before both commitments are in");
    if (secrets[slot]) return DealVerdict::ignore("this player has revealed its secret already");
    // whyNotThisRound has checked the digits, so there is a value here.
    const cards::DealSecret secret = *secretOf(payload[1]);
    // On a mismatch the slot stays empty, so complete() stays false and no deck can be accepted.
    if (commitmentTo(player, secret) != *commitments[slot])
        return DealVerdict::refuse("player " + std::to_string(player) + "'s secret does not match its commitment");
    secrets[slot] = secret;
    return DealVerdict::take();
}

DealVerdict DealExchange::judgeDeck(const std::vector<std::string>& deck) const {
    if (!complete()) return DealVerdict::ignore("the deal's secrets are not both revealed");
    // The secrets go in by player number, not by arrival, so both devices reach the same deck.
    if (deck != cards::Deck::SeededDeck(cards::Deck::SeedOfSecrets(*secrets[0], *secrets[1])))
        return DealVerdict::refuse("the deck is not the shuffle of the secrets both players revealed");
    return DealVerdict::take();
}

cards::DealSecret drawDealSecret(engine::App& app) {
    if (auto* source = app.findService<DealSecretSource>()) return source->draw();
    std::random_device entropy;
    cards::DealSecret secret{};
    // Each draw fills four bytes, so the secret's size must be a multiple of 4; 32 bytes take 8
    // draws.
    for (std::size_t i = 0; i < secret.size(); i += 4) {
        const std::uint32_t word = entropy();
        // Low byte first: 0x11223344 is stored as 44, 33, 22, 11.
        for (std::size_t b = 0; b < 4; ++b) secret[i + b] = static_cast<std::uint8_t>(word >> (8 * b));
    }
    return secret;
}

}  // namespace match
