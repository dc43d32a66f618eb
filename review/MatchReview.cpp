/*
 * Judges the placements that lack a verdict, one search at a time. step() begins a search when
 * none is open, carries it on, and once it finishes has its result stored in the record and moves
 * to the next place. An open search is kept between calls, so the work can stop and go on
 * anywhere. The summaries only add up stored verdicts, so they also work on a record that is
 * partly reviewed.
 */
#include "review/MatchReview.h"

#include <algorithm>
#include <array>
#include <string>

#include "cards/Deck.h"
#include "opponent/Expert.h"
#include "records/MatchBoards.h"

namespace review {

namespace {

// The seed of a placement's search: its place in the match, spread over the generator's state.
std::uint64_t seedOf(std::size_t round, std::size_t placement) {
    // Gives each place its own number as long as a round has at most 32 placements: round 1,
    // placement 0 gives 33. The 1 added keeps the very first place from giving zero, which the
    // mixing below would leave at zero.
    std::uint64_t value = 0x9e3779b97f4a7c15ULL * (round * 32 + placement + 1);
    value ^= value >> 31;
    value *= 0xbf58476d1ce4e5b9ULL;
    return value ^ (value >> 29);
}

void addTo(PlayerSummary& summary, const records::Verdict& verdict) {
    summary.givenAway += verdict.cost;
    ++summary.placements;
    switch (verdict.mark) {
        case records::Mark::inaccuracy: ++summary.inaccuracies; break;
        case records::Mark::mistake: ++summary.mistakes; break;
        case records::Mark::blunder: ++summary.blunders; break;
        case records::Mark::good: break;
    }
}

}  // namespace

// Tests the highest threshold first, since a cost of 8 is past all three. A cost equal to a
// threshold counts as past it: 3.5 is a mistake.
records::Mark markFor(double cost) {
    if (cost >= thresholds.blunder) return records::Mark::blunder;
    if (cost >= thresholds.mistake) return records::Mark::mistake;
    if (cost >= thresholds.inaccuracy) return records::Mark::inaccuracy;
    return records::Mark::good;
}

Summary summaryOf(const records::RoundRecord& round) {
    Summary summary;
    for (const records::PlacementRecord& placement : round.placements)
        if (placement.verdict) addTo(placement.player == 1 ? summary.player1 : summary.player2, *placement.verdict);
    return summary;
}

Summary summaryOf(const records::MatchRecord& record) {
    Summary summary;
    for (const records::RoundRecord& round : record.rounds)
        for (const records::PlacementRecord& placement : round.placements)
            if (placement.verdict) addTo(placement.player == 1 ? summary.player1 : summary.player2, *placement.verdict);
    return summary;
}

// Verdicts already in the record are kept and not searched again. A record with nothing pending,
// even an empty one, is marked reviewed at once.
MatchReview::MatchReview(records::MatchRecord record) : reviewed(std::move(record)) {
    for (std::size_t r = 0; r < reviewed.rounds.size(); ++r)
        for (std::size_t p = 0; p < reviewed.rounds[r].placements.size(); ++p)
            if (!reviewed.rounds[r].placements[p].verdict) pending.push_back({r, p});
    if (done()) reviewed.reviewed = true;
}

// Defined here because the header only declares ExpertSearch, and unique_ptr needs the full type
// to delete it.
MatchReview::~MatchReview() = default;

double MatchReview::progress() const {
    // With nothing to review, the division below would be zero by zero.
    if (pending.empty()) return 1;
    return static_cast<double>(next) / static_cast<double>(pending.size());
}

void MatchReview::beginSearch() {
    const Place place = pending[next];
    const records::RoundRecord& round = reviewed.rounds[place.round];
    const records::PlacementRecord& placement = round.placements[place.placement];
    const records::BoardCodes board = records::boardAfter(round, place.placement);
    std::array<const std::string*, 25> cells{};
    for (std::size_t cell = 0; cell < cells.size(); ++cell) cells[cell] = &board[cell];
    // Every card the player has not seen may be anywhere: the whole deck, less what the view takes out.
    const std::vector<std::string> deck = cards::Deck::GenerateDeck();
    const std::optional<opponent::ExpertView> view =
        opponent::ExpertView::of(cells, placement.card, &deck, placement.player, round.dealer);
    random.emplace(seedOf(place.round, place.placement));
    search = std::make_unique<opponent::ExpertSearch>(*view, opponent::maxExpertStrength, *random);
}

void MatchReview::takeVerdict() {
    const Place place = pending[next];
    records::PlacementRecord& placement = reviewed.rounds[place.round].placements[place.placement];
    // This may refer into the search, so the search is released only after the last use of choice.
    const opponent::ExpertChoice& choice = search->choice();
    records::Verdict verdict;
    verdict.bestCell = choice.cell;
    double best = 0;
    double chosen = 0;
    for (const opponent::ExpertCellValue& value : choice.values) {
        if (value.cell == choice.cell) best = value.meanMargin;
        if (value.cell == placement.cell) chosen = value.meanMargin;
    }
    // The expert's own cell costs nothing by definition. For another cell the floor of zero keeps
    // a higher mean margin from counting as a gain.
    verdict.cost = placement.cell == choice.cell ? 0 : std::max(0.0, best - chosen);
    // Kept as the record keeps it, so that a verdict read back marks as it was made.
    verdict.cost = static_cast<double>(static_cast<long long>(verdict.cost * 100 + 0.5)) / 100;
    // Marked from the rounded cost: 3.496 has become 3.5 and is a mistake, though unrounded it
    // would be an inaccuracy.
    verdict.mark = markFor(verdict.cost);
    placement.verdict = verdict;
    // An empty search is what tells step() to begin the next one.
    search.reset();
    random.reset();
    ++next;
    if (done()) reviewed.reviewed = true;
}

// One call finishes at most one placement, however large steps is, so callers must repeat it until
// it returns true.
bool MatchReview::step(std::int64_t steps) {
    if (done()) return true;
    if (!search) beginSearch();
    if (search->step(steps)) takeVerdict();
    return done();
}

records::MatchRecord reviewMatch(records::MatchRecord record) {
    MatchReview review(std::move(record));
    while (!review.step(opponent::expertStepsPerFrame * 64)) {
    }
    return review.record();
}

}  // namespace review
