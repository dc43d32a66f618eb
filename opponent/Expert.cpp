#include "opponent/Expert.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "cards/ScoreTable.h"
#include "engine/Random.h"

namespace opponent {

namespace {

using cards::CardIndex;
using cards::ScoreTable;

constexpr std::size_t cellCount = 25;
constexpr std::size_t cribLine = 10;  // lines 0..4 are the rows, 5..9 the columns

// The steps one placement of the exact endgame counts for: a placement there copies the round and places
// a card, then draws or scores, about as much work as this many steps of a rollout (see exactCost).
constexpr std::int64_t exactStepsPerPlacement = 12;

constexpr bool isCribCell(std::size_t cell) { return cell % 4 == 0 && cell > 0 && cell < 24; }

// The crib's line for a crib cell, and for any other cell a line that gains nothing.
constexpr std::array<std::uint8_t, cellCount> cribLineOf = [] {
    std::array<std::uint8_t, cellCount> lines{};
    for (std::size_t cell = 0; cell < cellCount; ++cell) lines[cell] = isCribCell(cell) ? cribLine : cribLine + 1;
    return lines;
}();

// One line during a rollout: its values as a multiset id of the hand table, its points so far, and the
// suit all its cards share (-1 once two differ).
struct Line {
    std::uint16_t id = 0;        // the empty multiset
    std::uint16_t worth = 0;     // in tenths: the mean of its completions while it has room, then its points
    std::uint8_t size = 0;
    std::uint8_t points = 0;
    std::int8_t suit = -1;
};

// The line's points with one more card of value v and suit s; the line holds at most four cards.
inline int pointsWith(const ScoreTable& table, const Line& line, unsigned v, int s) {
    const int flush = line.size == 4 && line.suit == s ? 5 : 0;
    return table.pointsOfId[table.idWithValue[line.id * cards::VALUE_COUNT + v]] + flush;
}

// What the line is worth, in tenths, with one more card of value v and suit s.
inline int worthWith(const ScoreTable& table, const Line& line, unsigned v, int s) {
    const unsigned id = table.idWithValue[line.id * cards::VALUE_COUNT + v];
    if (line.size < 4) return table.meanTenthsOfId[id];
    return 10 * (table.pointsOfId[id] + (line.suit == s ? 5 : 0));
}

// How a player who counts the points now twenty times over what a line may still become (the best of its
// completions, or a flat 12 while it holds a card or none) values the card on the line: the model of the
// opponent in the rollouts, since that is how the game's own hard player and many people play.
inline int eagerValueWith(const ScoreTable& table, const Line& line, unsigned v, int s) {
    const int added = pointsWith(table, line, v, s) - line.points;
    if (line.size == 4) return 21 * added;
    if (line.size <= 1) return 20 * added + 12;
    return 20 * added + table.bestOfId[table.idWithValue[line.id * cards::VALUE_COUNT + v]];
}

inline void addTo(const ScoreTable& table, Line& line, unsigned v, int s) {
    line.points = static_cast<std::uint8_t>(pointsWith(table, line, v, s));
    line.worth = static_cast<std::uint16_t>(worthWith(table, line, v, s));
    line.id = table.idWithValue[line.id * cards::VALUE_COUNT + v];
    line.suit = static_cast<std::int8_t>(line.size == 0 || line.suit == s ? s : -1);
    ++line.size;
}

// A small generator for the rollouts' own draws (where to start the scan of the cells), seeded per deal
// from the choice's generator.
struct SplitMix {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Uniform enough below n (n <= 52) for a starting point.
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(((next() >> 32) * n) >> 32); }
};

struct Round {
    std::array<Line, 11> lines{};
    std::array<std::uint8_t, cellCount> empties{};
    std::uint32_t emptyCount = 0;
};

class Planner {
public:
    Planner(const ExpertView& view, ExpertModel model) : view(view), table(cards::scoreTable()), model(model) {
        for (Line& line : start.lines) line.worth = table.meanTenthsOfId[0];
        for (std::size_t cell = 0; cell < cellCount; ++cell) {
            const CardIndex card = view.cells[cell];
            if (card == noCard) {
                start.empties[start.emptyCount++] = static_cast<std::uint8_t>(cell);
                continue;
            }
            place(start, cell, card);
        }
        for (std::uint64_t rest = view.unseen; rest != 0; rest &= rest - 1)
            pool.push_back(static_cast<CardIndex>(std::countr_zero(rest)));
        other = view.playerNum == 1 ? 2 : 1;
    }

    const Round& initial() const { return start; }

    void place(Round& round, std::size_t cell, CardIndex card) const {
        const auto v = static_cast<unsigned>(cards::valueOf(card));
        const int s = cards::suitOf(card);
        addTo(table, round.lines[cell / 5], v, s);
        addTo(table, round.lines[5 + cell % 5], v, s);
        if (isCribCell(cell)) addTo(table, round.lines[cribLine], v, s);
    }

    // The expert's round points less the opponent's once the cards of `deal` are placed greedily in turn,
    // the opponent first, from `round` (whose own card is already placed). The greedy value of a cell is
    // what the card adds to the worth of the placing player's line and crib less what it adds to the
    // other's line, so each placement first works out the card's value on each of the eleven lines, then
    // sums three of them per cell. The opponent is thought to place its cards by that same rule, since a
    // player who plans does so far more nearly than one who grabs the points now; but once the watch has
    // seen it grab them (view.opponentGrabsPoints, as the hard player does), by the grabber's rule (see
    // eagerValueWith), which the classic expert thought of every opponent.
    int playOut(Round round, const CardIndex* deal, std::size_t dealt, std::uint64_t seed) const {
        SplitMix draws{seed};
        std::int32_t placing = other;
        for (std::size_t next = 0; next < dealt && round.emptyCount > 0; ++next) {
            const CardIndex card = deal[next];
            const auto v = static_cast<unsigned>(cards::valueOf(card));
            const int s = cards::suitOf(card);
            // Per line: what the card (value v, suit s) on it is worth to the placing player; a cell sums
            // its row's, its column's and, on the crib, the crib's.
            const std::array<int, 12> gains = gainsOf(round, v, s, placing, placing == other && eagerOpponent);
            const std::uint32_t count = round.emptyCount;
            const std::uint32_t first = draws.below(count);
            int best = std::numeric_limits<int>::min();
            std::uint32_t bestAt = first;
            const auto consider = [&](std::uint32_t i) {
                const std::size_t cell = round.empties[i];
                const int value = gains[cell / 5] + gains[5 + cell % 5] + gains[cribLineOf[cell]];
                if (value > best) {
                    best = value;
                    bestAt = i;
                }
            };
            for (std::uint32_t i = first; i < count; ++i) consider(i);
            for (std::uint32_t i = 0; i < first; ++i) consider(i);
            place(round, round.empties[bestAt], card);
            round.empties[bestAt] = round.empties[count - 1];
            --round.emptyCount;
            placing = placing == 1 ? 2 : 1;
        }
        return marginOf(round);
    }

    // What a card of value v and suit s is worth on each of the eleven lines to the placing player, by the
    // rule of the rollouts or, `eager`, by that of a player who grabs the points now; [11] stays 0, the
    // "crib" of the cells off the crib.
    std::array<int, 12> gainsOf(const Round& round, unsigned v, int s, std::int32_t placing, bool eager) const {
        const int rowSign = placing == 1 ? 1 : -1;
        const int cribSign = placing == view.dealer ? 1 : -1;
        std::array<int, 12> gains{};
        const auto valueLines = [&](const auto& valueOf) {
            for (std::size_t line = 0; line < 11; ++line) {
                const Line& held = round.lines[line];
                if (held.size >= 5) continue;
                const int value = valueOf(held);
                gains[line] = line < 5 ? rowSign * value : line < 10 ? -rowSign * value : cribSign * value;
            }
        };
        if (eager) {
            valueLines([&](const Line& held) { return eagerValueWith(table, held, v, s); });
        } else {
            valueLines([&](const Line& held) { return worthWith(table, held, v, s) - held.worth; });
        }
        return gains;
    }

    // Whether the rule (eager or not) would place the view's card on `cell` (of equal cells, any).
    bool wouldPlace(std::int32_t cell, bool eager) const {
        const auto v = static_cast<unsigned>(cards::valueOf(view.card));
        const int s = cards::suitOf(view.card);
        const std::array<int, 12> gains = gainsOf(start, v, s, view.playerNum, eager);
        const auto valueOf = [&](std::size_t at) { return gains[at / 5] + gains[5 + at % 5] + gains[cribLineOf[at]]; };
        int best = std::numeric_limits<int>::min();
        for (std::uint32_t i = 0; i < start.emptyCount; ++i) best = std::max(best, valueOf(start.empties[i]));
        return valueOf(static_cast<std::size_t>(cell)) == best;
    }

    int marginOf(const Round& round) const {
        int rows = 0;
        int columns = 0;
        for (std::size_t line = 0; line < 5; ++line) rows += round.lines[line].points;
        for (std::size_t line = 5; line < 10; ++line) columns += round.lines[line].points;
        (view.dealer == 1 ? rows : columns) += round.lines[cribLine].points;
        return view.playerNum == 1 ? rows - columns : columns - rows;
    }

    // The round after the expert's card goes on the empty cell at position `at` of the empties.
    Round after(std::uint32_t at) const {
        Round round = start;
        place(round, round.empties[at], view.card);
        round.empties[at] = round.empties[round.emptyCount - 1];
        --round.emptyCount;
        return round;
    }

    // Draws the next deal of `count` unseen cards into the front of the pool.
    const CardIndex* deal(std::size_t count, engine::Random& random) {
        count = std::min(count, pool.size());
        for (std::size_t i = 0; i < count; ++i) {
            const auto j = static_cast<std::size_t>(random.nextIntBelow(static_cast<std::int64_t>(i),
                                                                        static_cast<std::int64_t>(pool.size())));
            std::swap(pool[i], pool[j]);
        }
        return pool.data();
    }

    std::size_t poolSize() const { return pool.size(); }
    std::uint64_t unseen() const { return view.unseen; }
    std::int32_t opponent() const { return other; }

    // [Exact endgame] The expected margin of a round with `placing` to place the next card, the coming
    // cards drawn from `left`: every draw weighed by its chance, and every placement the best one for the
    // player who makes it (the most for the expert, the least for the opponent, who is thought to see at
    // the end of a round what the expert sees). `placements` counts the work.
    //
    // Cards that place alike are drawn once, weighed by how many they stand for: two cards of one value
    // differ only by their suit, and a suit matters only to a line whose cards all have it (a flush may
    // still come) or that holds no card yet. Cards only fill lines, so a suit that no longer matters never
    // matters again further down, and a kind of card at the top stays one kind below.
    double exactMargin(const Round& round, std::int32_t placing, std::uint64_t left, std::int64_t& placements) const {
        if (round.emptyCount == 0 || left == 0) return marginOf(round);
        const Kinds kinds = kindsOf(left, liveSuitsOf(round));
        double sum = 0;
        for (std::size_t kind = 0; kind < kinds.count.size(); ++kind) {
            if (kinds.count[kind] == 0) continue;
            sum += kinds.count[kind] * bestPlacement(round, placing, kinds.card[kind], left, placements);
        }
        return sum / kinds.cards;
    }

    // The margin once the placing player puts `card` on its best cell for it.
    double bestPlacement(const Round& round, std::int32_t placing, CardIndex card, std::uint64_t left,
                         std::int64_t& placements) const {
        const double sign = placing == other ? -1 : 1;
        const std::uint64_t rest = left & ~(std::uint64_t{1} << card);
        double best = 0;
        for (std::uint32_t at = 0; at < round.emptyCount; ++at) {
            Round next = round;
            place(next, next.empties[at], card);
            next.empties[at] = next.empties[next.emptyCount - 1];
            --next.emptyCount;
            ++placements;
            const double margin = exactMargin(next, placing == 1 ? 2 : 1, rest, placements);
            if (at == 0 || sign * (margin - best) > 0) best = margin;
        }
        return best;
    }

    // The cards of `left` by kind (value, and suit where the suit still matters): how many of each, and
    // one card that stands for them.
    struct Kinds {
        std::array<std::uint8_t, cards::VALUE_COUNT * 5> count{};
        std::array<CardIndex, cards::VALUE_COUNT * 5> card{};
        std::int32_t cards = 0;
        std::int32_t kinds = 0;
    };
    static Kinds kindsOf(std::uint64_t left, std::uint32_t liveSuits) {
        Kinds kinds;
        for (std::uint64_t rest = left; rest != 0; rest &= rest - 1) {
            const auto card = static_cast<CardIndex>(std::countr_zero(rest));
            const int suit = cards::suitOf(card);
            const std::size_t kind = static_cast<std::size_t>(cards::valueOf(card)) * 5 +
                                     static_cast<std::size_t>((liveSuits >> suit) & 1u ? suit : 4);
            if (kinds.count[kind]++ == 0) {
                kinds.card[kind] = card;
                ++kinds.kinds;
            }
            ++kinds.cards;
        }
        return kinds;
    }

    // The suits whose cards may still place otherwise than others of their value: bit s.
    static std::uint32_t liveSuitsOf(const Round& round) {
        std::uint32_t live = 0;
        for (const Line& line : round.lines) {
            if (line.size >= 5) continue;
            if (line.size == 0) return 0xf;
            if (line.suit >= 0) live |= 1u << line.suit;
        }
        return live;
    }

private:
    const ExpertView& view;
    const ScoreTable& table;
    const ExpertModel model;
    // The opponent of the rollouts grabs the points now: always for the classic expert, and for today's
    // when it has seen its opponent play so.
    const bool eagerOpponent = model == ExpertModel::classic || view.opponentGrabsPoints;
    Round start;
    std::vector<CardIndex> pool;  // the unseen cards; reshuffled in place, deal by deal
    std::int32_t other = 1;
};

}  // namespace

std::optional<ExpertView> ExpertView::of(const std::array<const std::string*, 25>& cells, const std::string& card,
                                         const std::vector<std::string>* notYetSeen, std::int32_t playerNum,
                                         std::int32_t dealer) {
    ExpertView view;
    view.playerNum = playerNum;
    view.dealer = dealer;
    const std::optional<CardIndex> toPlace = cards::parseCardCode(card);
    if (!toPlace) return std::nullopt;
    view.card = *toPlace;
    std::uint64_t seen = std::uint64_t{1} << *toPlace;
    for (std::size_t cell = 0; cell < cellCount; ++cell) {
        view.cells[cell] = noCard;
        if (cells[cell] == nullptr || cells[cell]->empty()) continue;
        const std::optional<CardIndex> index = cards::parseCardCode(*cells[cell]);
        if (!index) return std::nullopt;
        view.cells[cell] = *index;
        seen |= std::uint64_t{1} << *index;
    }
    if (notYetSeen != nullptr) {
        for (const std::string& code : *notYetSeen) {
            const std::optional<CardIndex> index = cards::parseCardCode(code);
            if (!index) return std::nullopt;
            view.unseen |= std::uint64_t{1} << *index;
        }
    }
    view.unseen &= ~seen;
    return view;
}

void OpponentWatch::look(ExpertView& view) {
    if (last) {
        // The opponent's card is the one more on the board, where the last board is as it was.
        std::int32_t added = -1;
        bool same = true;
        for (std::size_t cell = 0; cell < cellCount && same; ++cell) {
            if ((*last)[cell] == view.cells[cell]) continue;
            if ((*last)[cell] != noCard || added >= 0) same = false;
            added = static_cast<std::int32_t>(cell);
        }
        if (same && added >= 0) {
            ExpertView before;
            before.cells = *last;
            before.card = view.cells[static_cast<std::size_t>(added)];
            before.playerNum = view.playerNum == 1 ? 2 : 1;
            before.dealer = view.dealer;
            const Planner placer(before, ExpertModel::current);
            eagerFits += placer.wouldPlace(added, true) ? 1 : 0;
            plannerFits += placer.wouldPlace(added, false) ? 1 : 0;
        }
        last.reset();
    }
    view.opponentGrabsPoints = eagerFits > plannerFits;
}

void OpponentWatch::remember(const ExpertView& view, std::int32_t cell) {
    if (cell < 0 || cell >= static_cast<std::int32_t>(cellCount)) return;
    last = view.cells;
    (*last)[static_cast<std::size_t>(cell)] = view.card;
}

std::int64_t expertWorkBudget(std::int32_t strength) {
    const std::int32_t step = std::clamp(strength, minExpertStrength, maxExpertStrength);
    return std::int64_t{2000000} >> (2 * (maxExpertStrength - step));
}

// The search's state between slices. The planner reads `view`, so the state keeps its own copy and stays
// where it was made.
struct ExpertSearch::State {
    struct Candidate {
        std::uint32_t at = 0;  // position among the empties
        std::int64_t sum = 0;
        std::int32_t rollouts = 0;  // or, in the exact endgame, the cards the opponent may draw first
        Round round;
        double exactSum = 0;  // the exact endgame's margin, summed over the opponent's first draws
    };

    State(const ExpertView& seen, std::int32_t strength, engine::Random& random, ExpertModel model)
        : view(seen), planner(view, model), random(random) {
        const Round& start = planner.initial();
        const std::uint32_t empties = start.emptyCount;
        if (empties == 0) {
            finished = true;
            return;
        }
        candidates.resize(empties);
        for (std::uint32_t at = 0; at < empties; ++at) {
            candidates[at].at = at;
            candidates[at].round = planner.after(at);
        }
        if (model == ExpertModel::current && empties > 1 && exactCost() <= expertWorkBudget(strength)) {
            beginExact();
            return;
        }
        // Each rollout places the rest of the round: at each placement it values the eleven lines, then the
        // cells left, fewer at each step. The work counts those steps.
        toDeal = std::min<std::size_t>(empties - 1, planner.poolSize());
        perRollout = static_cast<std::int64_t>(toDeal * (toDeal + 1) / 2 + 11 * toDeal + 1);
        rollouts = std::max<std::int64_t>(expertWorkBudget(strength) / perRollout, empties);
        rounds = empties > 1 ? std::bit_width(empties - 1) : 0;
        for (Candidate& candidate : candidates) alive.push_back(&candidate);
        beginRound();
    }

    // [Exact endgame] Once few cells are left, every deal of the cards to come is played out with the
    // best placements of both players (Planner::exactMargin) instead of rollouts, when that takes no more
    // steps than the rollouts would. It draws nothing from the generator. Its work is sliced by the
    // opponent's first card: one piece is one cell of the expert's with one kind of that card.
    //
    // What it costs at most: for every cell, each kind of card at each draw, placed on each cell left.
    std::int64_t exactCost() const {
        const Round& start = planner.initial();
        const std::int64_t kinds = Planner::kindsOf(planner.unseen(), Planner::liveSuitsOf(start)).kinds;
        std::int64_t placements = start.emptyCount;
        std::int64_t branches = start.emptyCount;
        for (std::uint32_t left = start.emptyCount - 1; left > 0; --left) {
            branches *= kinds * left;
            placements += branches;
            if (placements > std::numeric_limits<std::int32_t>::max()) break;
        }
        return placements * exactStepsPerPlacement;
    }

    void beginExact() {
        exact = true;
        // The kinds before the expert's card are as fine as after it on any cell.
        firstDraws = Planner::kindsOf(planner.unseen(), Planner::liveSuitsOf(planner.initial()));
        nextKind = 0;
        seekKind();
        if (firstDraws.cards == 0) {
            // Nothing is left to draw: each cell is worth the round as it then stands.
            std::int64_t placements = 0;
            for (Candidate& candidate : candidates)
                candidate.exactSum = planner.exactMargin(candidate.round, planner.opponent(), 0, placements);
            finishExact();
        }
    }

    // Moves to the next kind that some card is of, from nextKind on.
    void seekKind() {
        while (nextKind < firstDraws.count.size() && firstDraws.count[nextKind] == 0) ++nextKind;
    }

    bool stepExact(std::int64_t steps) {
        std::int64_t spent = 0;
        while (!finished && (spent == 0 || spent < steps)) {
            Candidate& candidate = candidates[nextCell];
            std::int64_t placements = 0;
            candidate.exactSum += firstDraws.count[nextKind] *
                                  planner.bestPlacement(candidate.round, planner.opponent(), firstDraws.card[nextKind],
                                                        planner.unseen(), placements);
            spent += std::max<std::int64_t>(1, placements) * exactStepsPerPlacement;
            ++nextKind;
            seekKind();
            if (nextKind == firstDraws.count.size()) {
                nextKind = 0;
                seekKind();
                if (++nextCell == candidates.size()) finishExact();
            }
        }
        return finished;
    }

    void finishExact() {
        const double draws = std::max(1, firstDraws.cards);
        for (Candidate& candidate : candidates) {
            candidate.rollouts = std::max(1, firstDraws.cards);
            candidate.exactSum /= draws;
        }
        // The best margin; of equal ones, the earlier cell.
        const Round& start = planner.initial();
        alive.clear();
        for (Candidate& candidate : candidates) alive.push_back(&candidate);
        std::stable_sort(alive.begin(), alive.end(), [&](const Candidate* a, const Candidate* b) {
            if (a->exactSum != b->exactSum) return a->exactSum > b->exactSum;
            return start.empties[a->at] < start.empties[b->at];
        });
        finish();
    }

    // A round of the halving: every cell still in plays `share` deals.
    void beginRound() {
        if (round >= rounds || alive.size() <= 1) {
            finish();
            return;
        }
        share = std::max<std::int64_t>(1, rollouts / rounds / static_cast<std::int64_t>(alive.size()));
        dealt = 0;
    }

    void playDeal() {
        const CardIndex* cards = planner.deal(toDeal, random);
        const std::uint64_t seed = random.nextBits();
        for (Candidate* candidate : alive) candidate->sum += planner.playOut(candidate->round, cards, toDeal, seed);
        ++dealt;
    }

    void endRound() {
        const Round& start = planner.initial();
        for (Candidate* candidate : alive) candidate->rollouts += static_cast<std::int32_t>(share);
        // Equal counts, so the sums rank them; equal sums keep the earlier cell.
        std::stable_sort(alive.begin(), alive.end(), [&](const Candidate* a, const Candidate* b) {
            if (a->sum != b->sum) return a->sum > b->sum;
            return start.empties[a->at] < start.empties[b->at];
        });
        alive.resize((alive.size() + 1) / 2);
        ++round;
        beginRound();
    }

    bool step(std::int64_t steps) {
        if (exact) return stepExact(steps);
        std::int64_t spent = 0;
        while (!finished) {
            if (dealt == share) {
                endRound();
                continue;
            }
            const std::int64_t cost = perRollout * static_cast<std::int64_t>(alive.size());
            if (spent > 0 && spent + cost > steps) break;
            playDeal();
            spent += cost;
        }
        return finished;
    }

    void finish() {
        finished = true;
        const Round& start = planner.initial();
        choice.cell = start.empties[alive.front()->at];
        for (const Candidate& candidate : candidates) {
            ExpertCellValue value;
            value.cell = start.empties[candidate.at];
            value.rollouts = candidate.rollouts;
            value.meanMargin = exact                    ? candidate.exactSum
                               : candidate.rollouts > 0 ? static_cast<double>(candidate.sum) / candidate.rollouts
                                                        : 0;
            choice.values.push_back(value);
        }
        std::sort(choice.values.begin(), choice.values.end(),
                  [](const ExpertCellValue& a, const ExpertCellValue& b) { return a.cell < b.cell; });
    }

    const ExpertView view;
    Planner planner;
    engine::Random& random;
    std::vector<Candidate> candidates;
    std::vector<Candidate*> alive;
    std::size_t toDeal = 0;
    std::int64_t perRollout = 1;
    std::int64_t rollouts = 0;
    int rounds = 0;
    int round = 0;
    std::int64_t share = 0;
    std::int64_t dealt = 0;
    bool exact = false;
    Planner::Kinds firstDraws;
    std::size_t nextKind = 0;
    std::size_t nextCell = 0;
    bool finished = false;
    ExpertChoice choice;
};

ExpertSearch::ExpertSearch(const ExpertView& view, std::int32_t strength, engine::Random& random, ExpertModel model)
    : state(std::make_unique<State>(view, strength, random, model)) {}

ExpertSearch::~ExpertSearch() = default;

bool ExpertSearch::step(std::int64_t steps) { return state->step(steps); }

bool ExpertSearch::done() const { return state->finished; }

const ExpertChoice& ExpertSearch::choice() const { return state->choice; }

const ExpertView& ExpertSearch::view() const { return state->view; }

ExpertChoice chooseExpertCell(const ExpertView& view, std::int32_t strength, engine::Random& random,
                              ExpertModel model) {
    ExpertSearch search(view, strength, random, model);
    search.step(std::numeric_limits<std::int64_t>::max());
    return search.choice();
}

}  // namespace opponent
