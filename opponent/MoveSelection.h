#pragma once
// MoveSelection: how the computer values the empty cells of the board for its current card, and picks one.
// It reads the board as plain data (a Table), so the component on the game screen and the command-line
// tools that rate a board given as text run the very same steps.
//
// A cell is valued by what the card does to the hands it would join: the placing player's line through
// the cell (H), the other player's line (O) and, on a crib cell, the crib (C). Each of them counts by
// the points the card adds now and by an estimate of what the line may still become:
//   - 4 cards already (the card completes the line): the added points;
//   - 0 or 1 card: a flat 12;
//   - 2 or 3 cards: the potential, the best final total over every completion by the codes still to come.
// The crib counts for the dealer and against the other player. How the terms combine depends on the
// difficulty (see valueForSpace).
//
// Within one choice the line hands and the potentials are cached per line key in the caller's two maps,
// which chooseSpace empties first. That is sound because neither the card nor the board changes while
// the cells are valued, and every empty cell of a line sees the same line hand.
//
// Speed: a choice early in a round scores over a thousand imagined five-card hands for each line of two
// cards, and the whole choice runs inside one frame. So the potentials are computed on compact card
// indices, each multiset of completing values looked up once (Scoring::bestCompletedTotal); texts that are no card codes (never seen in a game) take the
// plain path over texts, which gives the same results.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cards/CardCode.h"
#include "opponent/Expert.h"

namespace engine {
class Random;
}

namespace opponent {

using HandDict = std::map<std::string, std::vector<std::string>>;   // line key -> line hand
using PotentialDict = std::map<std::string, std::int32_t>;         // line key -> potential value

inline constexpr std::size_t boardCellCount = 25;
inline constexpr std::array<std::int32_t, 5> standardCribSpaceNumbers{4, 8, 12, 16, 20};

// What a choice reads. The pointed-to texts must outlive the selection that reads them.
struct Table {
    std::array<const std::string*, boardCellCount> cells{};  // the code of the card on each cell; null: empty
    std::size_t cellCount = boardCellCount;                  // cells the scan walks (the board list's length)
    std::vector<const std::string*> cribCells;               // the crib cells' cards in crib order; null: empty
    std::span<const std::int32_t> cribSpaceNumbers = standardCribSpaceNumbers;
    const std::vector<std::string>* potentialRemainingCards = nullptr;  // the codes not yet seen on the board
};

// The 25 cells of a board given as codes ("" for an empty cell), with the crib read from cells 4, 8, 12,
// 16 and 20 and the given codes still to come. `codes` and `remaining` must outlive the table.
Table tableOf(const std::vector<std::string>& codes, const std::vector<std::string>& remaining);

struct Choice {
    std::int32_t cell = -1;
    std::vector<std::int32_t> candidates;                        // the best cells, as the scan collected them
    std::vector<std::pair<std::int32_t, std::int32_t>> values;  // (cell, value) of every empty cell, in cell order
};

// The codes still to come, as indices: which ones, and how many copies of each. Outside MoveSelection so
// that it is complete (its member initialisers read) before the class holds it in a std::optional; nested,
// clang 14 judges it not default-constructible there and refuses optional::emplace().
struct RemainingCards {
    std::uint64_t cards = 0;  // bit i: card index i
    std::array<std::uint8_t, cards::CARD_COUNT> copies{};
    bool allCodes = true;  // false: some text is no card code, and only the plain path is exact
};

class MoveSelection {
public:
    MoveSelection(const Table& table, HandDict& existingHandDict, PotentialDict& existingPotentialValueDict);

    // Empties both caches, values every empty cell in cell order and draws one of the best. The best value
    // starts at 0 and the first empty cell joins the candidates before it is valued, so with nothing above
    // 0 that cell is played, and it stands twice among the candidates when it values exactly 0.
    // Expert (3) plans by rollouts instead (see Expert.h), at `expertStrength`; its values are the mean
    // margins of the cells' rollouts in hundredths, and its one candidate is its choice. A board holding
    // texts that are no card codes is played as hard.
    Choice chooseSpace(const std::string& card, std::int32_t playerNum, std::int32_t dealer, std::int32_t difficulty,
                       engine::Random& random, std::int32_t expertStrength = maxExpertStrength);

    // By difficulty:
    //   3 (expert): as hard here; chooseSpace plans it otherwise
    //   2 (hard):   20 x (added(H) + crib added - added(O)) + crib estimate + E(H) - E(O)
    //   1 (normal): m x (added(H) + crib added - added(O)), m drawn from 7..10 for every cell valued
    //   0 (easy):   1 when the card adds more than 2 points to H, else 0
    //   any other:  0
    // The lines are looked up and estimated whatever the difficulty, so the caches fill the same way.
    std::int32_t valueForSpace(const std::string& card, std::int32_t spaceNum, std::int32_t playerNum,
                               std::int32_t dealer, std::int32_t difficulty, engine::Random& random);

    // The codes on the line through the cell, in board order; the cached list itself on a repeat.
    const std::vector<std::string>& handForSpaceAndPlayer(std::int32_t spaceNum, std::int32_t playerNum);
    // The crib's codes in crib order, read afresh every time.
    std::vector<std::string> cribHand() const;

    // Points of the hand followed by the card, less the points of the hand.
    static std::int32_t addedValueForHand(const std::vector<std::string>& hand, const std::string& cardToPlay);
    // The best total of the hand, then the card, then 4 - (cards in the hand) codes still to come (less one
    // copy of the card), never below 0; cached under the line key of (spaceNumber, playerNumber).
    std::int32_t potentialValueForHand(const std::vector<std::string>& hand, const std::string& cardToPlay,
                                       std::int32_t spaceNumber, std::int32_t playerNumber);

private:
    std::int32_t estimateFor(const std::vector<std::string>& hand, const std::string& card, std::int32_t spaceNumber,
                             std::int32_t playerNumber);
    bool isCribSpace(std::int32_t spaceNum) const;
    const RemainingCards& remaining();
    std::int32_t plainPotential(const std::vector<std::string>& hand, const std::string& cardToPlay) const;

    // What this selection has looked up of the rows of player 1, the columns of player 2 and the crib
    // (slots 0..4, 5..9 and 10), beside the caller's maps: every empty cell of a line asks for the same hand, its score
    // and its potential, and a key text built and compared per ask costs more than the scoring. It points
    // into the maps, which are filled exactly as without it, so an entry changed there is what it reads.
    struct LineCache {
        const std::vector<std::string>* hand = nullptr;  // the entry of the hand map
        const std::int32_t* potential = nullptr;         // the entry of the potential map
        bool scored = false;
        bool allCodes = false;  // the hand's codes are card codes, at most four
        std::array<cards::CardIndex, 5> cards{};
        std::int32_t total = 0;
    };
    static int lineSlotOf(std::int32_t spaceNum, std::int32_t playerNum);
    std::int32_t addedValueOfLine(const std::vector<std::string>& hand, const std::string& card, int slot);
    std::optional<cards::CardIndex> indexOfCard(const std::string& card);

    const Table& table;
    HandDict& hands;
    PotentialDict& potentials;
    std::optional<RemainingCards> remainingCards;  // read at the first potential, since nothing changes in a choice
    std::array<LineCache, 11> lineCaches;
    std::optional<std::vector<std::string>> cribCards;
    const std::string* parsedCardAddress = nullptr;
    std::string parsedCard;
    std::optional<cards::CardIndex> parsedCardIndex;
};

}  // namespace opponent
