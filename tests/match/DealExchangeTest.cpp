#include "match/DealExchange.h"

#include <gtest/gtest.h>

#include "cards/Sha256.h"
#include "engine/App.h"
#include "tests/support/SeededSecrets.h"

namespace {

using match::DealExchange;
using Kind = match::DealVerdict::Kind;
using Texts = std::vector<std::string>;

const cards::DealSecret hostSecret = test::secretFor(1);
const cards::DealSecret guestSecret = test::secretFor(2);
const std::string hostCommitment = match::commitmentTo(1, hostSecret);
const std::string guestCommitment = match::commitmentTo(2, guestSecret);
const std::vector<std::string> agreedDeck =
    cards::Deck::SeededDeck(cards::Deck::SeedOfSecrets(hostSecret, guestSecret));

// The guest's exchange of round 3 with both commitments in.
DealExchange bothCommitted() {
    DealExchange exchange(3);
    EXPECT_EQ(exchange.takeCommitment(1, {"3", hostCommitment}).kind, Kind::taken);
    exchange.commit(2, guestSecret);
    EXPECT_EQ(exchange.takeCommitment(2, {"3", guestCommitment, hostCommitment}).kind, Kind::taken);
    return exchange;
}

// [Exchange] What comes out of turn, for another round or in another form is ignored, and changes nothing:
// the fitting event after it is still taken.
TEST(DealExchange, EventsOutOfTurnOrOutOfShapeAreIgnored) {
    struct Case {
        const char* what;
        int player;
        Texts payload;
    };
    const std::string upper = [] {
        std::string text = hostCommitment;
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    }();
    const std::vector<Case> beforeTheHost{
        {"the guest before the host", 2, {"3", guestCommitment, hostCommitment}},
        {"another round", 1, {"2", hostCommitment}},
        {"a round written otherwise", 1, {"03", hostCommitment}},
        {"too few texts", 1, {"3"}},
        {"too many texts", 1, {"3", hostCommitment, hostCommitment}},
        {"no hexadecimal digest", 1, {"3", "abc"}},
        {"upper-case digits", 1, {"3", upper}},
    };
    for (const Case& c : beforeTheHost) {
        DealExchange exchange(3);
        EXPECT_EQ(exchange.takeCommitment(c.player, c.payload).kind, Kind::ignored) << c.what;
        EXPECT_EQ(exchange.takeCommitment(1, {"3", hostCommitment}).kind, Kind::taken) << c.what;
    }

    DealExchange exchange(3);
    exchange.takeCommitment(1, {"3", hostCommitment});
    EXPECT_EQ(exchange.takeCommitment(1, {"3", guestCommitment}).kind, Kind::ignored) << "a second commitment";
    EXPECT_EQ(exchange.takeCommitment(2, {"3", guestCommitment, guestCommitment}).kind, Kind::ignored)
        << "an answer to another commitment of the host (one left from before a restart)";
    EXPECT_EQ(exchange.takeReveal(1, {"3", cards::hexOf(hostSecret)}).kind, Kind::ignored) << "a secret too soon";
    EXPECT_EQ(exchange.judgeDeck(agreedDeck).kind, Kind::ignored) << "a deck too soon";

    DealExchange both = bothCommitted();
    EXPECT_EQ(both.takeReveal(1, {"4", cards::hexOf(hostSecret)}).kind, Kind::ignored) << "a secret of another round";
    EXPECT_EQ(both.takeReveal(1, {"3", cards::hexOf(hostSecret)}).kind, Kind::taken);
    EXPECT_EQ(both.takeReveal(1, {"3", cards::hexOf(guestSecret)}).kind, Kind::ignored) << "a second secret";
    EXPECT_FALSE(both.complete());
}

// [Exchange] A secret that does not open its player's commitment, and a deck other than the shuffle of
// both secrets, are refused. A player who passes the other's commitment off as its own cannot open it.
TEST(DealExchange, WhatBreaksTheExchangeIsRefused) {
    DealExchange wrongSecret = bothCommitted();
    cards::DealSecret other = hostSecret;
    other[0] ^= 0x80;
    EXPECT_EQ(wrongSecret.takeReveal(1, {"3", cards::hexOf(other)}).kind, Kind::refused);

    DealExchange mirrored(3);
    mirrored.takeCommitment(1, {"3", hostCommitment});
    ASSERT_EQ(mirrored.takeCommitment(2, {"3", hostCommitment, hostCommitment}).kind, Kind::taken);
    ASSERT_EQ(mirrored.takeReveal(1, {"3", cards::hexOf(hostSecret)}).kind, Kind::taken);
    EXPECT_EQ(mirrored.takeReveal(2, {"3", cards::hexOf(hostSecret)}).kind, Kind::refused);

    DealExchange complete = bothCommitted();
    complete.takeReveal(1, {"3", cards::hexOf(hostSecret)});
    complete.takeReveal(2, {"3", cards::hexOf(guestSecret)});
    ASSERT_TRUE(complete.complete());
    std::vector<std::string> swapped = agreedDeck;
    std::swap(swapped[29], swapped[30]);  // one card moved from one player to the other
    EXPECT_EQ(complete.judgeDeck(swapped).kind, Kind::refused);
    EXPECT_EQ(complete.judgeDeck(cards::Deck::GenerateDeck()).kind, Kind::refused);
    EXPECT_EQ(complete.judgeDeck(agreedDeck).kind, Kind::taken);
}

// [Exchange] This device's steps, each once and in order: the guest answers the host's commitment, each
// reveals when both commitments are in, and the host sends the deck of both secrets when both are revealed.
TEST(DealExchange, EachDeviceTakesItsStepsOnceInTurn) {
    DealExchange host(1);
    EXPECT_EQ(host.commit(1, hostSecret), (Texts{"1", hostCommitment}));
    EXPECT_FALSE(host.guestToCommit());
    host.takeCommitment(1, {"1", hostCommitment});
    EXPECT_FALSE(host.revealDue()) << "not before the guest's commitment";
    host.takeCommitment(2, {"1", guestCommitment, hostCommitment});
    EXPECT_EQ(host.revealDue(), (Texts{"1", cards::hexOf(hostSecret)}));
    EXPECT_FALSE(host.revealDue()) << "once";
    host.takeReveal(1, {"1", cards::hexOf(hostSecret)});
    EXPECT_FALSE(host.deckDue()) << "not before the guest's secret";
    host.takeReveal(2, {"1", cards::hexOf(guestSecret)});
    EXPECT_EQ(host.deckDue(), agreedDeck);
    EXPECT_FALSE(host.deckDue()) << "once";

    DealExchange guest(1);
    EXPECT_FALSE(guest.guestToCommit());
    guest.takeCommitment(1, {"1", hostCommitment});
    ASSERT_TRUE(guest.guestToCommit());
    EXPECT_EQ(guest.commit(2, guestSecret), (Texts{"1", guestCommitment, hostCommitment}));
    EXPECT_FALSE(guest.revealDue()) << "not before its own commitment is back";
    guest.takeCommitment(2, {"1", guestCommitment, hostCommitment});
    EXPECT_EQ(guest.revealDue(), (Texts{"1", cards::hexOf(guestSecret)}));
    guest.takeReveal(2, {"1", cards::hexOf(guestSecret)});
    guest.takeReveal(1, {"1", cards::hexOf(hostSecret)});
    EXPECT_TRUE(guest.complete());
    EXPECT_FALSE(guest.deckDue()) << "only the host sends the deck";
}

// [Secrets] The other device must not foretell a secret, so it does not follow the device's seeded random
// source: two devices seeded alike draw different secrets, and so does one device twice. A device given a
// source of its own (a tool that replays a match) draws from that.
TEST(DealExchange, SecretsComeFromTheEntropySourceUnlessTheDeviceHasOneOfItsOwn) {
    engine::AppOptions options;
    options.seed = 4;
    options.logToStandardError = false;
    engine::App first(options);
    engine::App second(options);
    const cards::DealSecret drawn = match::drawDealSecret(first);
    EXPECT_NE(drawn, match::drawDealSecret(second));
    EXPECT_NE(drawn, match::drawDealSecret(first));

    first.provide<match::DealSecretSource>(std::make_shared<test::SeededSecrets>(9));
    EXPECT_EQ(match::drawDealSecret(first), test::secretFor(9));
}

}  // namespace
