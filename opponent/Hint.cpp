/*
 * Turns the expert's choice of a cell into a hint with one line of reasons. The choice is made
 * either in one call by hintFor or over several frames by HintAdvisor, where beginHint sets up a
 * search and thinkOn steps it until it is done; both then pass the cell to explainPlacement. The
 * explanation scores the lines afresh, without and with the card, so it tells the points added now
 * and nothing of how the expert weighed the cell. A hint has to be begun before thinkOn has
 * something to answer.
 */
#include "opponent/Hint.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/App.h"

#include "cards/Scoring.h"
#include "opponent/HintAnswer.h"
#include "opponent/Lines.h"

namespace opponent {

namespace {

using cards::CardIndex;
using HandScore = cards::Scoring::HandScore;

// The combinations in the order the hint names them, with the words of the summaries.
struct Combination {
    const char* one;
    const char* many;
    int points;  // each
    int HandScore::*count;
};
constexpr std::array<Combination, 7> combinations{{
    {"fifteen", "fifteens", 2, &HandScore::fifteens},
    {"pair", "pairs", 2, &HandScore::pairs},
    {"three of a kind", "three of a kind", 6, &HandScore::triplets},
    {"four of a kind", "four of a kind", 12, &HandScore::quadruplets},
    {"run of three", "runs of three", 3, &HandScore::runsOfThree},
    {"run of four", "runs of four", 4, &HandScore::runsOfFour},
    {"run of five", "runs of five", 5, &HandScore::runsOfFive},
}};

// Zero shows as "+0", as for a card that adds nothing to its player's own line; a negative number
// brings its own minus from to_string.
std::string signedPoints(int points) { return (points < 0 ? "" : "+") + std::to_string(points); }

HandScore scoreOf(const std::vector<CardIndex>& hand) { return cards::Scoring::calculateHandFromIndices(hand); }

// What the card changes in the line: the combinations it makes with their points, then those it turns
// into bigger ones ("less pair 2" when a pair becomes three of a kind).
std::string changesOf(const HandScore& before, const HandScore& after) {
    std::string made;
    std::string undone;
    for (const Combination& combination : combinations) {
        // From one fifteen to three the change is 2, which reads "fifteens 4". A pair that becomes
        // three of a kind gives +1 and -1, hence "three of a kind 6 less pair 2".
        const int change = after.*combination.count - before.*combination.count;
        if (change == 0) continue;
        const int size = change < 0 ? -change : change;
        std::string& into = change > 0 ? made : undone;
        if (!into.empty()) into += ", ";
        into += std::string(size == 1 ? combination.one : combination.many) + " " +
                std::to_string(size * combination.points);
    }
    // The flush is a flag and not a count, so it stands outside the table. It has to come before
    // the undone part is appended, or it would read as one of the things lost.
    if (after.flush && !before.flush) made += std::string(made.empty() ? "" : ", ") + "flush 5";
    if (!undone.empty()) made += (made.empty() ? "less " : " less ") + undone;
    return made;
}

struct LineChange {
    int added = 0;
    std::string changes;
};

// The cell to be filled must still be empty: a card on it would count in both scores. Empty cells
// are skipped, so the hand before may hold no card at all.
LineChange changeOfLine(const ExpertView& view, const std::vector<std::int32_t>& cells) {
    std::vector<CardIndex> hand;
    for (const std::int32_t cell : cells)
        if (view.cells[static_cast<std::size_t>(cell)] != noCard) hand.push_back(view.cells[static_cast<std::size_t>(cell)]);
    const HandScore before = scoreOf(hand);
    hand.push_back(view.card);
    const HandScore after = scoreOf(hand);
    return {after.getTotalScore() - before.getTotalScore(), changesOf(before, after)};
}

std::vector<std::int32_t> lineCells(std::int32_t cell, std::int32_t playerNum) {
    const auto cells = lineCellsOf(cell, playerNum);
    return {cells.begin(), cells.end()};
}

}  // namespace

std::string explainPlacement(const ExpertView& view, std::int32_t cell) {
    const std::int32_t other = view.playerNum == 1 ? 2 : 1;
    const auto lineTitle = [cell](std::int32_t player) {
        // Titles count from 1: cell 13 is in "Row 3" and "Column 4".
        return player == 1 ? "Row " + std::to_string(cell / 5 + 1) : "Column " + std::to_string(cell % 5 + 1);
    };

    const LineChange own = changeOfLine(view, lineCells(cell, view.playerNum));
    std::string text = lineTitle(view.playerNum) + " " + signedPoints(own.added);
    if (!own.changes.empty()) text += ": " + own.changes;

    // The crib is the diagonal 4, 8, 12, 16, 20. The bounds leave out the corners 0 and 24, which
    // are multiples of 4 too.
    if (cell % 4 == 0 && cell > 0 && cell < 24) {
        const LineChange crib = changeOfLine(view, {4, 8, 12, 16, 20});
        if (crib.added != 0) {
            text += view.playerNum == view.dealer ? "; your crib " + signedPoints(crib.added)
                                                  : "; the crib gives the opponent " + signedPoints(crib.added);
        }
    }

    const LineChange given = changeOfLine(view, lineCells(cell, other));
    std::string otherTitle = lineTitle(other);
    // The title now stands in mid-sentence, so "Column 2" becomes "column 2"; the arithmetic
    // relies on a capital A to Z in front.
    otherTitle[0] = static_cast<char>(otherTitle[0] - 'A' + 'a');
    text += "; " + otherTitle + " gives the opponent " +
            (given.added == 0 ? std::string("nothing") : signedPoints(given.added));
    return text;
}

void HintAdvisor::onStart() { random = app().newRandom(); }

void HintAdvisor::beginHint(const std::array<const std::string*, 25>& cells, const std::string& card,
                            const std::vector<std::string>& notYetSeen, std::int32_t playerNum, std::int32_t dealer) {
    // Covers a hint asked before onStart has run, as the search below needs a generator.
    if (!random) random = app().newRandom();
    // A new request drops the search still running, so that no answer for the former board can
    // come out.
    thought.search.reset();
    noHint = false;
    const std::optional<ExpertView> view = ExpertView::of(cells, card, &notYetSeen, playerNum, dealer);
    // With no view or no empty cell there is nothing to search; the refusal is kept for thinkOn to
    // deliver.
    if (!view || std::find(view->cells.begin(), view->cells.end(), noCard) == view->cells.end()) {
        noHint = true;
        return;
    }
    thought.search = std::make_unique<ExpertSearch>(*view, maxExpertStrength, *random);
}

std::optional<HintAnswer> HintAdvisor::thinkOn() {
    // The refusal goes out once, as an answer with cell -1; clearing the flag keeps it from being
    // repeated each frame.
    if (noHint) {
        noHint = false;
        return HintAnswer{};
    }
    ExpertSearch* search = thought.search.get();
    // nullopt stands both for "still thinking" and for "nothing asked".
    if (search == nullptr || !search->step(expertStepsPerFrame)) return std::nullopt;
    HintAnswer answer;
    answer.cell = search->choice().cell;
    if (answer.cell >= 0) answer.text = explainPlacement(search->view(), answer.cell);
    // The text is built from the search's own view, so the search is let go only after that.
    thought.search.reset();
    return answer;
}

Hint hintFor(const ExpertView& view, engine::Random& random) {
    Hint hint;
    hint.cell = chooseExpertCell(view, maxExpertStrength, random).cell;
    if (hint.cell >= 0) hint.text = explainPlacement(view, hint.cell);
    return hint;
}

}  // namespace opponent
