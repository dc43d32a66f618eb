/*
 * Scores a hand straight from the code texts, using only the first two characters of a code. The
 * suit characters decide the flush; the value characters are grouped for pairs, then mapped to run
 * values and to fifteen values for Scoring's counters. The counts are independent, so one card can
 * add to several of them.
 */
#include "cards/ReferenceScoring.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace cards {
namespace {

// A code too short to hold the character reads as NUL, which has no value.
char characterAt(const std::string& code, std::size_t position) {
    return position < code.size() ? code[position] : '\0';
}

}  // namespace

Scoring::HandScore ReferenceScoring::calculateHand(std::span<const std::string> hand) {
    std::vector<char> valueCharacters;
    std::vector<char> suitCharacters;
    valueCharacters.reserve(hand.size());
    suitCharacters.reserve(hand.size());
    for (const std::string& code : hand) {
        suitCharacters.push_back(characterAt(code, 0));
        valueCharacters.push_back(characterAt(code, 1));
    }

    Scoring::HandScore score;

    // Groups are of equal characters, not equal values: every ten, jack, queen and king is worth 10 towards
    // fifteens, but only two equal characters make a pair.
    std::vector<std::pair<char, int>> groups;
    groups.reserve(hand.size());
    for (const char value : valueCharacters) {
        const auto group = std::find_if(groups.begin(), groups.end(),
                                        [value](const std::pair<char, int>& g) { return g.first == value; });
        if (group == groups.end()) {
            groups.emplace_back(value, 1);
        } else {
            ++group->second;
        }
    }
    for (const auto& [value, size] : groups) {
        // Sizes are matched exactly: three equal characters are one triplet and add no pairs.
        if (size == 2) ++score.pairs;
        if (size == 3) ++score.triplets;
        if (size == 4) ++score.quadruplets;
    }

    std::vector<int> runValues;
    runValues.reserve(hand.size());
    for (const char value : valueCharacters) runValues.push_back(Scoring::charToRunValue(value));
    // Puts equal and neighbouring run values next to each other, whatever order the hand came in.
    std::sort(runValues.begin(), runValues.end());
    const auto [runCount, runLength] = Scoring::countRuns(runValues);
    // countRuns gives one length for the whole hand, so at most one of the three run fields is
    // set.
    if (runCount > 0) {
        if (runLength == 5) score.runsOfFive = runCount;
        if (runLength == 4) score.runsOfFour = runCount;
        if (runLength == 3) score.runsOfThree = runCount;
    }

    // Four cards of one suit are no flush; the size test demands exactly five.
    score.flush = hand.size() == 5 && std::all_of(suitCharacters.begin(), suitCharacters.end(),
                                                  [&](char suit) { return suit == suitCharacters[0]; });

    std::vector<int> fifteenValues;
    fifteenValues.reserve(hand.size());
    for (const char value : valueCharacters) fifteenValues.push_back(Scoring::charToFifteenValue(value));
    score.fifteens = Scoring::count15s(fifteenValues);

    return score;
}

}  // namespace cards
