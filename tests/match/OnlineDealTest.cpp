#include <gtest/gtest.h>

#include <map>
#include <set>

#include "OnlinePair.h"
#include "cards/Deck.h"
#include "engine/TextLabel.h"
#include "match/BoardSpace.h"
#include "match/DealExchange.h"
#include "match/EventHandler.h"
#include "menus/OnlineMatchRecord.h"
#include "menus/PreferenceKeys.h"

namespace {

using match::EventHandler;
using test::LoopbackRoom;
using test::OnlinePair;
using test::TableDriver;

// What the room carried to the host, by code, in order: every event of the match reaches it ("all").
struct Carried {
    std::map<std::uint8_t, std::vector<std::vector<std::string>>> texts;
    void note(int to, std::uint8_t code, const net::EventPayload& content) {
        if (to != 1) return;
        if (const auto* list = std::get_if<std::vector<std::string>>(&content)) texts[code].push_back(*list);
    }
};

std::vector<std::string> dealtFrom(match::Game& game) {
    // Player 1 takes 51, 49, ... 29 and player 2 50, 48, ... 28; the starter is 27.
    std::vector<std::string> cards(52);
    for (std::size_t i = 0; i < game.player1CardList.size(); ++i) cards[51 - 2 * i] = game.player1CardList[i]->name();
    for (std::size_t i = 0; i < game.player2CardList.size(); ++i) cards[50 - 2 * i] = game.player2CardList[i]->name();
    if (engine::Node* starter = game.cardOnCell(match::centreCell)) cards[27] = starter->name();
    return std::vector<std::string>(cards.begin() + 27, cards.end());
}

std::vector<std::string> dealtPart(const std::vector<std::string>& deck) { return {deck.begin() + 27, deck.end()}; }

bool warned(TableDriver& d, const std::string& start, const std::string& part) {
    for (const auto& line : d.app().log().lines())
        if (line.starts_with("warning: " + start) && line.find(part) != std::string::npos) return true;
    return false;
}

// The deck a host would stack for itself: player 1's twelve cards are the four fives, jacks and tens.
std::vector<std::string> stackedDeck() {
    std::vector<std::string> rest;
    std::vector<std::string> mine;
    for (const std::string& code : cards::Deck::GenerateDeck()) {
        const std::string value = code.substr(1);
        (value == "5" || value == "J" || value == "10" ? mine : rest).push_back(code);
    }
    std::vector<std::string> deck;
    for (std::size_t p = 0; p < 52; ++p) {
        const bool players1 = p >= 29 && p % 2 == 1;
        std::vector<std::string>& from = players1 ? mine : rest;
        deck.push_back(from.back());
        from.pop_back();
    }
    return deck;
}

bool refusedWithTheNotice(TableDriver& d) {
    return d.game().dealRefused() && d.isShown("OpponentDisconnectedPanel") && !d.isShown("WaitingPanel") &&
           d.game().opponentLeftText->text.find("did not deal fairly") != std::string::npos;
}

// [Deal] An honest match: each round's deck is the shuffle of the two revealed secrets, each secret opens
// its player's commitment, and both devices deal that deck.
TEST(OnlineDeal, BothDevicesDealTheShuffleOfTheCommittedSecrets) {
    Carried carried;
    OnlinePair pair(1, [&](LoopbackRoom& room) {
        room.onTheWay = [&](int, int to, std::uint8_t code, net::EventPayload& content) {
            carried.note(to, code, content);
            return LoopbackRoom::Fate::pass;
        };
    });
    std::set<std::vector<std::string>> decks;
    for (int round = 1; round <= 2; ++round) {
        pair.waitUntil([&] { return pair.dealtOnBoth(); });
        const auto& commitments = carried.texts[EventHandler::SendDealCommitmentEventCode];
        const auto& reveals = carried.texts[EventHandler::SendDealRevealEventCode];
        ASSERT_EQ(commitments.size(), 2u * round);
        ASSERT_EQ(reveals.size(), 2u * round);
        const auto& hosts = commitments[2 * round - 2];
        const auto& guests = commitments[2 * round - 1];
        EXPECT_EQ(hosts.at(0), std::to_string(round));
        EXPECT_EQ(guests.at(2), hosts.at(1)) << "the guest answers the host's commitment";
        std::map<int, cards::DealSecret> secrets;
        for (const auto& reveal : {reveals[2 * round - 2], reveals[2 * round - 1]}) {
            const auto secret = match::secretOf(reveal.at(1));
            ASSERT_TRUE(secret);
            const int player = match::commitmentTo(1, *secret) == hosts.at(1) ? 1 : 2;
            EXPECT_EQ(match::commitmentTo(player, *secret), (player == 1 ? hosts : guests).at(1));
            secrets[player] = *secret;
        }
        ASSERT_EQ(secrets.size(), 2u) << "each player revealed the secret it committed to";
        const auto deck = cards::Deck::SeededDeck(cards::Deck::SeedOfSecrets(secrets[1], secrets[2]));
        ASSERT_EQ(carried.texts[EventHandler::SendDeckEventCode].size(), static_cast<std::size_t>(round));
        EXPECT_EQ(carried.texts[EventHandler::SendDeckEventCode].back(), deck);
        EXPECT_EQ(dealtFrom(pair.host.game()), dealtPart(deck));
        EXPECT_EQ(dealtFrom(pair.guest.game()), dealtPart(deck));
        decks.insert(deck);

        if (round == 2) break;
        for (int placement = 0; placement < 24; ++placement) pair.placeAndConfirm();
        pair.waitUntil([&] { return pair.host.isShown("ScoringSummary") && pair.guest.isShown("ScoringSummary"); });
        pair.host.tapControl("NextRoundBtn");
        pair.guest.tapControl("NextRoundBtn");
    }
    EXPECT_EQ(decks.size(), 2u) << "a fresh deck each round";
}

// [Deal] A hostile host hands the guest a deck stacked for itself. The guest refuses it with a warning, deals
// nothing, and says why; the match stops there, and leaving it costs the guest nothing.
TEST(OnlineDeal, AStackedDeckFromTheHostIsRefused) {
    OnlinePair pair(1, [](LoopbackRoom& room) {
        room.onTheWay = [](int from, int to, std::uint8_t code, net::EventPayload& content) {
            if (from == 1 && to == 2 && code == EventHandler::SendDeckEventCode) content = stackedDeck();
            return LoopbackRoom::Fate::pass;
        };
    });
    TableDriver& guest = pair.guest;
    pair.waitUntil([&] { return OnlinePair::dealt(pair.host); });
    pair.frames(120);
    EXPECT_TRUE(warned(guest, "Refused game event 1 from sender 1", "not the shuffle of the secrets"));
    EXPECT_TRUE(guest.game().player1CardList.empty());
    EXPECT_TRUE(guest.game().player2CardList.empty());
    EXPECT_EQ(guest.cardOn(match::centreCell), nullptr);
    EXPECT_FALSE(guest.game().dealInProgress());
    EXPECT_TRUE(refusedWithTheNotice(guest));
    EXPECT_FALSE(menus::onlineMatchUnsettled(guest.app())) << "leaving the stopped match is no loss";

    guest.tapControl("MainMenuButton");
    pair.frames(3);
    EXPECT_EQ(guest.app().prefs().getInt(menus::prefs::onlineTotalGames), 0);
}

// [Deal] A secret that does not open its player's commitment is refused by the other device, either way:
// the host then sends no deck, and the guest deals none.
TEST(OnlineDeal, ASecretThatDoesNotMatchItsCommitmentIsRefused) {
    for (const int liar : {1, 2}) {
        OnlinePair pair(1, [liar](LoopbackRoom& room) {
            room.onTheWay = [liar](int from, int to, std::uint8_t code, net::EventPayload& content) {
                if (from == liar && to != liar && code == EventHandler::SendDealRevealEventCode) {
                    auto& reveal = std::get<std::vector<std::string>>(content);
                    reveal.at(1)[0] = reveal.at(1)[0] == '0' ? '1' : '0';
                }
                return LoopbackRoom::Fate::pass;
            };
        });
        TableDriver& refuser = liar == 1 ? pair.guest : pair.host;
        pair.frames(120);
        EXPECT_TRUE(warned(refuser, "Refused game event 8 from sender " + std::to_string(liar),
                           "secret does not match its commitment"))
            << liar;
        EXPECT_TRUE(refusedWithTheNotice(refuser)) << liar;
        EXPECT_TRUE(refuser.game().player1CardList.empty()) << liar;
        EXPECT_FALSE(pair.host.app().log().contains("Sending deck event") && liar == 2) << "the host deals nothing";
    }
}

// [Deal] A device drops at each step of the exchange and comes back with the replay of what it missed, then
// what it sent meanwhile: the round is dealt on both, from the shuffle of both secrets, and goes on.
TEST(OnlineDeal, ARoundSurvivesADropAndTheReplay) {
    struct Cut {
        int who;            // the device that drops
        std::uint8_t code;  // just before this event of the other device reaches it
    };
    for (const Cut cut : {Cut{2, EventHandler::SendDealCommitmentEventCode}, Cut{2, EventHandler::SendDealRevealEventCode},
                          Cut{2, EventHandler::SendDeckEventCode}, Cut{1, EventHandler::SendDealCommitmentEventCode},
                          Cut{1, EventHandler::SendDealRevealEventCode}}) {
        const std::string what = "device " + std::to_string(cut.who) + " drops before event " + std::to_string(cut.code);
        bool dropped = false;
        Carried carried;
        LoopbackRoom* theRoom = nullptr;
        OnlinePair pair(1, [&](LoopbackRoom& room) {
            theRoom = &room;
            room.onTheWay = [&](int from, int to, std::uint8_t code, net::EventPayload& content) {
                carried.note(to, code, content);
                if (!dropped && to == cut.who && from != cut.who && code == cut.code) {
                    dropped = true;
                    theRoom->drop(cut.who);
                }
                return LoopbackRoom::Fate::pass;
            };
        });
        pair.frames(30);
        ASSERT_TRUE(dropped) << what;
        EXPECT_FALSE(pair.dealtOnBoth()) << what;
        pair.room.rejoin(cut.who);
        pair.waitUntil([&] { return pair.dealtOnBoth(); });

        const auto& reveals = carried.texts[EventHandler::SendDealRevealEventCode];
        std::map<int, cards::DealSecret> secrets;
        for (const auto& reveal : reveals) {
            const auto secret = match::secretOf(reveal.at(1));
            ASSERT_TRUE(secret) << what;
            const auto& hosts = carried.texts[EventHandler::SendDealCommitmentEventCode].at(0);
            secrets[match::commitmentTo(1, *secret) == hosts.at(1) ? 1 : 2] = *secret;
        }
        ASSERT_EQ(secrets.size(), 2u) << what;
        const auto deck = cards::Deck::SeededDeck(cards::Deck::SeedOfSecrets(secrets[1], secrets[2]));
        EXPECT_EQ(dealtFrom(pair.host.game()), dealtPart(deck)) << what;
        EXPECT_EQ(dealtFrom(pair.guest.game()), dealtPart(deck)) << what;
        EXPECT_FALSE(pair.host.game().dealRefused() || pair.guest.game().dealRefused()) << what;
        pair.frames();
        pair.placeAndConfirm();
        EXPECT_EQ(test::boardOf(pair.host), test::boardOf(pair.guest)) << what;
    }
}

}  // namespace
