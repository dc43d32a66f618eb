#pragma once
// Expert: the fourth level of the computer opponent. It plans a move by playing the rest of the round out
// many times (Monte Carlo rollouts) and keeps the cell whose rounds end best for it.
//
// It plans only with what a player at the table knows (ExpertView): the board, its own current card, the
// set of cards not yet seen, who deals and that the turns alternate. The unseen cards are a set (a bit
// per card), so the hidden order of the stacks cannot reach it: each rollout deals the unseen cards into
// the coming placements at random.
//
// A rollout places the card on the candidate cell and then lets both players place their coming cards by
// a greedy rule, to the end of the round: the cell that raises most what the placing player's line (and
// the crib, for the dealer) is worth, less what it raises the other player's line, a line being worth its
// points once full and before that the mean points of its completions from a fresh deck (a table made
// with the hand table); the opponent is thought to place by the same rule, as a player who plans does,
// unless it has been seen to grab the points now (OpponentWatch), as the hard player does: then by the
// grabber's rule, twenty times the points now over the best a line may still become.
// Its result is the expert's round points less the opponent's,
// the crib counted for the dealer. All candidates are played out on the same deals, so their difference
// is not drowned by the luck of the deal. The budget is split by successive halving: every empty cell
// gets a first share of rollouts, the better half goes on with a larger share, and so on until one is
// left, so most of the work goes to the cells that are close to the best.
//
// Once so few cells are left that every deal of the coming cards can be played out with both players'
// best placements in no more steps than the rollouts would take, the expert does that instead (the
// exact endgame): it then knows each cell's expected margin against an opponent who places as well.
//
// Work is bounded by a count of placements simulated, never by the clock: the same generator gives the
// same choice on any machine. The strength (1..maxExpertStrength) scales that count; each step down
// quarters it, since halving it changes little: even a sixteenth of the full work beats hard almost always.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cards/CardCode.h"

namespace engine {
class Random;
}

namespace opponent {

struct Table;

inline constexpr std::int32_t expertDifficulty = 3;
inline constexpr std::int32_t minExpertStrength = 1;
inline constexpr std::int32_t maxExpertStrength = 5;

inline constexpr cards::CardIndex noCard = 0xff;

// What a player can know when it is to place a card.
struct ExpertView {
    std::array<cards::CardIndex, 25> cells{};  // the card on each cell, noCard when empty
    cards::CardIndex card = noCard;            // the card to place
    std::uint64_t unseen = 0;                  // bit i: card i is not yet seen (the card to place excluded)
    std::int32_t playerNum = 2;                // 1 scores the rows, 2 the columns
    std::int32_t dealer = 1;                   // scores the crib
    // The opponent has been seen to place its cards as a player who grabs the points now (the hard
    // player) rather than as one who plans (OpponentWatch); the rollouts then think it does so.
    bool opponentGrabsPoints = false;

    // The view of a board of codes ("" or null for an empty cell) with the codes not yet seen, or nothing
    // when a text is no card code. The card to place and the board's cards leave the unseen set.
    static std::optional<ExpertView> of(const std::array<const std::string*, 25>& cells, const std::string& card,
                                        const std::vector<std::string>* notYetSeen, std::int32_t playerNum,
                                        std::int32_t dealer);
};

// Which expert plans: today's, or the classic one that came before it (its rollouts modelled the opponent
// as a player who grabs the points now, and it had no exact endgame), kept for the tools that measure one
// against the other and never offered on the menus.
enum class ExpertModel : std::uint8_t { current, classic };

struct ExpertCellValue {
    std::int32_t cell = -1;
    double meanMargin = 0;  // the mean of (its round points - the opponent's) over its rollouts
    std::int32_t rollouts = 0;
};

struct ExpertChoice {
    std::int32_t cell = -1;
    std::vector<ExpertCellValue> values;  // every empty cell, in cell order
};

// What the expert has seen of how its opponent places, over a match: each placement of the opponent's
// that it saw, between two of its own, is judged by both rules the rollouts know, the planner's and the
// point grabber's (the hard player's), and the opponent is thought a point grabber while that rule has
// fitted more of them. A placement is judged from the board of the expert's last move with its card on
// it, so only the cards on the board count, never the order of the stacks. Plain data, copied with its
// player.
class OpponentWatch {
public:
    // Judges the opponent's placement since the remembered move, if there was one (the board is the
    // remembered one with one card more), and marks the view with what the watch now thinks.
    void look(ExpertView& view);
    // The expert's card goes on `cell` of the view's board.
    void remember(const ExpertView& view, std::int32_t cell);

    std::int32_t eagerFits = 0;    // placements the point grabber's rule would have made
    std::int32_t plannerFits = 0;  // placements the planner's rule would have made

private:
    std::optional<std::array<cards::CardIndex, 25>> last;  // the board after the expert's last move
};

// The steps simulated for one choice at each strength: a quarter per step down.
std::int64_t expertWorkBudget(std::int32_t strength);

// Plays the rollouts with draws from `random`; the same view and generator state give the same choice.
// The view must have an empty cell.
ExpertChoice chooseExpertCell(const ExpertView& view, std::int32_t strength, engine::Random& random,
                              ExpertModel model = ExpertModel::current);

// The steps one frame gives the expert when its choice is spread over frames (about 1.5 ms natively: a
// browser or a phone, several times slower, still keeps its frames). A count and not a time, so that how
// a choice is sliced never depends on the machine.
inline constexpr std::int64_t expertStepsPerFrame = 250000;

// One choice of the expert made in slices, so that the table keeps its frames while the computer thinks.
// Each step() plays whole deals until about `steps` simulated steps are spent (at least one deal) and
// says whether the choice is made. However it is sliced, it draws from the generator exactly as
// chooseExpertCell does, so the same generator state gives the same choice. The generator must outlive
// the search and serve nothing else until the choice is made.
class ExpertSearch {
public:
    ExpertSearch(const ExpertView& view, std::int32_t strength, engine::Random& random,
                 ExpertModel model = ExpertModel::current);
    ~ExpertSearch();
    ExpertSearch(const ExpertSearch&) = delete;
    ExpertSearch& operator=(const ExpertSearch&) = delete;

    bool step(std::int64_t steps);
    bool done() const;
    // The choice once made (done()); before, an empty one.
    const ExpertChoice& choice() const;
    const ExpertView& view() const;

private:
    struct State;
    std::unique_ptr<State> state;
};

// A search held by a component between frames. Components are copied (a template's clone), and a copy
// holds no search: the search draws from the generator of the component it was started by.
struct HeldSearch {
    HeldSearch() = default;
    HeldSearch(const HeldSearch&) {}
    HeldSearch& operator=(const HeldSearch&) {
        search.reset();
        return *this;
    }
    ~HeldSearch() = default;

    std::unique_ptr<ExpertSearch> search;
};

}  // namespace opponent
