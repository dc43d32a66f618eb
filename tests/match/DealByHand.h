#pragma once
// The other device's part of the exchange that fixes an online round's deck, played by a test at a device
// whose sends a RecordingConnection keeps: the test's secrets come from seeds, the device's own from what
// it sent.

#include <optional>
#include <string>
#include <vector>

#include "RecordingConnection.h"
#include "tests/support/SeededSecrets.h"
#include "TableDriver.h"
#include "cards/Deck.h"
#include "cards/Sha256.h"
#include "match/EventHandler.h"

namespace test {

// The payload texts of the device's last sent event of `code`, if any.
inline std::optional<std::vector<std::string>> lastSent(const RecordingConnection& link, std::uint8_t code) {
    for (auto e = link.sent.rbegin(); e != link.sent.rend(); ++e)
        if (e->code == code) return std::get<std::vector<std::string>>(e->content);
    return std::nullopt;
}

inline void stepFrames(TableDriver& table, int n = 3) {
    for (int i = 0; i < n; ++i) table.frame();
}

// At the guest's device: the host's commitment, then (once the guest has answered) the host's secret.
// Returns the deck that both secrets make, which the host would send.
inline std::vector<std::string> hostTakesPart(TableDriver& table, RecordingConnection& link, std::uint64_t seed) {
    net::Multiplayer& room = net::multiplayer(table.app());
    const std::string round = std::to_string(table.game().dealExchange().round());
    const cards::DealSecret secret = secretFor(seed);
    room.receiveEvent(match::EventHandler::SendDealCommitmentEventCode,
                      std::vector<std::string>{round, match::commitmentTo(1, secret)}, 1);
    stepFrames(table);
    const auto reveal = lastSent(link, match::EventHandler::SendDealRevealEventCode);
    EXPECT_TRUE(reveal.has_value()) << "the guest revealed its secret";
    const auto guests = reveal ? match::secretOf(reveal->at(1)) : std::nullopt;
    room.receiveEvent(match::EventHandler::SendDealRevealEventCode, std::vector<std::string>{round, cards::hexOf(secret)}, 1);
    stepFrames(table);
    return cards::Deck::SeededDeck(cards::Deck::SeedOfSecrets(secret, guests.value_or(cards::DealSecret{})));
}

// At the host's device: the guest's commitment, answering the host's, then the guest's secret. Returns the
// deck that both secrets make.
inline std::vector<std::string> guestTakesPart(TableDriver& table, RecordingConnection& link, std::uint64_t seed) {
    net::Multiplayer& room = net::multiplayer(table.app());
    const std::string round = std::to_string(table.game().dealExchange().round());
    const auto hosts = lastSent(link, match::EventHandler::SendDealCommitmentEventCode);
    const cards::DealSecret secret = secretFor(seed);
    room.receiveEvent(match::EventHandler::SendDealCommitmentEventCode,
                      std::vector<std::string>{round, match::commitmentTo(2, secret), hosts ? hosts->at(1) : ""}, 2);
    stepFrames(table);
    const auto reveal = lastSent(link, match::EventHandler::SendDealRevealEventCode);
    const auto host = reveal ? match::secretOf(reveal->at(1)) : std::nullopt;
    room.receiveEvent(match::EventHandler::SendDealRevealEventCode, std::vector<std::string>{round, cards::hexOf(secret)}, 2);
    stepFrames(table);
    return cards::Deck::SeededDeck(cards::Deck::SeedOfSecrets(host.value_or(cards::DealSecret{}), secret));
}

}  // namespace test
