#include "cards/Deck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace cards {
namespace {

TEST(Deck, GeneratesTheFiftyTwoCodesSuitBySuit) {
    const std::vector<std::string> deck = Deck::GenerateDeck();
    ASSERT_EQ(deck.size(), 52u);
    EXPECT_EQ(std::set<std::string>(deck.begin(), deck.end()).size(), 52u);

    const std::map<std::size_t, std::string> landmarks{{0, "SA"}, {9, "S10"}, {12, "SK"}, {13, "CA"}, {51, "HK"}};
    for (const auto& [position, code] : landmarks) EXPECT_EQ(deck[position], code) << "position " << position;

    for (const std::string& code : deck) {
        const bool isTen = code.substr(1) == "10";
        EXPECT_EQ(code.size(), isTen ? 3u : 2u) << code;
        // Scoring recognises a ten by character 1 alone, so no other value may start with '1'.
        EXPECT_EQ(code[1] == '1', isTen) << code;
    }
}

TEST(Deck, GenerateDeckHandsOutAFreshListEachCall) {
    std::vector<std::string> first = Deck::GenerateDeck();
    first[0] = "changed";
    EXPECT_EQ(Deck::GenerateDeck()[0], "SA");
}

TEST(Deck, ShuffleKeepsTheCardsAndRepeatsForASeed) {
    const std::vector<std::string> deck = Deck::GenerateDeck();
    std::vector<std::string> first = deck;
    std::vector<std::string> second = deck;
    engine::Random firstRandom(42);
    engine::Random secondRandom(42);
    Deck::Shuffle(first, firstRandom);
    Deck::Shuffle(second, secondRandom);

    EXPECT_EQ(first, second);
    EXPECT_NE(first, deck);
    std::sort(first.begin(), first.end());
    std::vector<std::string> sorted = deck;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(first, sorted);

    std::vector<std::string> other = deck;
    engine::Random otherRandom(43);
    Deck::Shuffle(other, otherRandom);
    EXPECT_NE(other, second);
}

TEST(Deck, ShortListsStayAsTheyAreAndDrawNothing) {
    for (const std::vector<int>& list : {std::vector<int>{}, std::vector<int>{7}}) {
        std::vector<int> shuffled = list;
        engine::Random random(5);
        Deck::Shuffle(shuffled, random);
        EXPECT_EQ(shuffled, list);
        EXPECT_EQ(random.nextBits(), engine::Random(5).nextBits()) << "a draw was made for " << list.size();
    }
}

// Drawing k from [0, n - 2] (never leaving a card in place) or from the whole list at every step both give
// some orders more often than others; with three elements every one of the six orders must be equally likely.
TEST(Deck, ShuffleMakesEveryOrderEquallyLikely) {
    engine::Random random(2024);
    std::map<std::vector<int>, int> seen;
    constexpr int shuffles = 60000;
    for (int i = 0; i < shuffles; ++i) {
        std::vector<int> list{0, 1, 2};
        Deck::Shuffle(list, random);
        ++seen[list];
    }
    ASSERT_EQ(seen.size(), 6u);
    for (const auto& [order, count] : seen) {
        // 10000 expected; the standard deviation is about 91.
        EXPECT_NEAR(count, shuffles / 6, 600) << order[0] << order[1] << order[2];
    }
}

TEST(Deck, ShuffleWithoutAGeneratorDiffersFromOneCallToTheNext) {
    std::vector<std::string> first = Deck::GenerateDeck();
    std::vector<std::string> second = first;
    Deck::Shuffle(first);
    Deck::Shuffle(second);
    EXPECT_NE(first, second);
}

// [Online deck] The seed of two secrets and its deck, as docs/protocol.md works them out: another client
// that follows the page deals the same cards. The order of the secrets counts, and so does each byte.
TEST(Deck, TheSeedOfTwoSecretsAndItsDeckAreTheDocumentedOnes) {
    DealSecret first{};
    DealSecret second{};
    for (std::size_t i = 0; i < first.size(); ++i) {
        first[i] = static_cast<std::uint8_t>(i);
        second[i] = static_cast<std::uint8_t>(32 + i);
    }
    const std::uint64_t seed = Deck::SeedOfSecrets(first, second);
    EXPECT_EQ(seed, 0x54e06e7ad709371eULL);
    const std::vector<std::string> deck = Deck::SeededDeck(seed);
    std::string line;
    for (const std::string& code : deck) line += (line.empty() ? "" : " ") + code;
    EXPECT_EQ(line,
              "S6 D9 C9 DJ CK C2 H6 H2 S2 C8 SQ DQ D3 D6 S5 H4 H9 C10 C7 D5 HA CA S3 C6 HJ HQ D2 SA D7 SJ D8 S9 CQ S4 "
              "S10 C3 C4 H5 S7 SK H8 D10 H3 DK D4 DA HK H10 C5 S8 H7 CJ");

    EXPECT_NE(Deck::SeedOfSecrets(second, first), seed);
    DealSecret changed = second;
    changed[31] ^= 1;
    EXPECT_NE(Deck::SeedOfSecrets(first, changed), seed);
    EXPECT_EQ(Deck::SeededDeck(seed), deck) << "the same seed deals the same deck";
}

}  // namespace
}  // namespace cards
