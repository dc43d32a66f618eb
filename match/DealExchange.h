#pragma once
// DealExchange: how the two devices of an online game fix the deck of a round together, so that neither
// can choose it (docs/protocol.md, "The deal"). Each player commits to a fresh secret (sends a digest of
// it) and reveals the secret once both commitments are in; the deck is the seeded shuffle of the two
// secrets (cards::Deck::SeededDeck of SeedOfSecrets). The host still sends the deck event, and every device,
// the host included, deals a deck only if it is that shuffle.
//
// The order: the host commits as it starts the round; the guest commits once the host's commitment has
// arrived, naming it; each reveals once both commitments have arrived (a device's own come back through
// the room like everyone's); the host sends the deck once both secrets have arrived. Every step is taken
// on an arriving event, so a drop and the replay after it only delay the exchange.
//
// One exchange serves one deal, numbered by the deal's round (1 for the first of the match). Events of
// another round, repeats and events out of turn are ignored: a room never hands them over, and the match
// can still go on. A secret that does not open its player's commitment, and a deck other than the shuffle
// of both secrets, are refused: the match cannot go on fairly.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cards/Deck.h"

namespace engine {
class App;
}

namespace match {

struct DealVerdict {
    enum class Kind { taken, ignored, refused };
    Kind kind = Kind::taken;
    std::string reason;  // why it was ignored or refused

    static DealVerdict take() { return {}; }
    static DealVerdict ignore(std::string why) { return {Kind::ignored, std::move(why)}; }
    static DealVerdict refuse(std::string why) { return {Kind::refused, std::move(why)}; }
};

// Player `player`'s (1 or 2) commitment to `secret`: the SHA-256 of the text "Pellandry deal commitment",
// the byte `player`, then the secret, in lower-case hexadecimal. The player's number keeps one player from
// passing the other's commitment off as its own.
std::string commitmentTo(std::int32_t player, const cards::DealSecret& secret);
// A secret from its 64 lower-case hexadecimal digits, or nothing.
std::optional<cards::DealSecret> secretOf(const std::string& text);

class DealExchange {
public:
    explicit DealExchange(std::int32_t round = 1) : dealRound(round) {}
    std::int32_t round() const { return dealRound; }

    // [This device's part]
    // The payload of this device's commitment as `player`: the round and the commitment, and for the
    // guest (player 2) the host's commitment it answers, so the guest commits only after the host.
    std::vector<std::string> commit(std::int32_t player, const cards::DealSecret& secret);
    // The host's commitment is in and this device, the guest, has not committed yet.
    bool guestToCommit() const { return commitments[0].has_value() && !own.has_value(); }
    // The payload of this device's reveal (the round and its secret), once both commitments have
    // arrived; once.
    std::optional<std::vector<std::string>> revealDue();
    // On the host: the deck to send, once both secrets have arrived; once.
    std::optional<std::vector<std::string>> deckDue();
    // Both secrets are in, so the deck is known.
    bool complete() const { return secrets[0].has_value() && secrets[1].has_value(); }

    // [What arrives] from `player` (1 or 2), through the room; a device's own events count too.
    DealVerdict takeCommitment(std::int32_t player, const std::vector<std::string>& payload);
    DealVerdict takeReveal(std::int32_t player, const std::vector<std::string>& payload);
    DealVerdict judgeDeck(const std::vector<std::string>& deck) const;

private:
    struct Own {
        std::int32_t player;
        cards::DealSecret secret;
    };
    std::optional<std::string> whyNotThisRound(const std::vector<std::string>& payload, std::size_t texts) const;

    std::int32_t dealRound;
    std::optional<Own> own;
    bool revealSent = false;
    bool deckSent = false;
    std::array<std::optional<std::string>, 2> commitments;  // of player 1 and player 2, as they arrived
    std::array<std::optional<cards::DealSecret>, 2> secrets;
};

// [Where a device's secrets come from] A secret must be unpredictable to the other device, so it comes
// from the system's entropy source, never from the device's engine::Random, whose next values follow from
// the ones it has shown. A tool or test that must replay a match exactly gives the device a source of its
// own (App::provide<DealSecretSource>).
class DealSecretSource {
public:
    virtual ~DealSecretSource() = default;
    virtual cards::DealSecret draw() = 0;
};

cards::DealSecret drawDealSecret(engine::App& app);

}  // namespace match
