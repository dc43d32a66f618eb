/*
 * Scores the empty cells for one card and draws among the best, or hands the choice to the expert
 * planner. chooseSpace clears the caches, then valueForSpace gathers the two lines through a cell
 * and, on a crib cell, the crib, and combines the points added now with an estimate of each line's
 * future. Lookups go through two layers: an array of slots, then the caller's maps, whose entries
 * the slots point to. Scoring likewise has a path over card indices and a fallback over texts. The
 * cached values hold for one card on an unchanged board.
 */
#include "opponent/MoveSelection.h"

#include <algorithm>
#include <cmath>

#include "cards/Scoring.h"
#include "engine/Random.h"
#include "opponent/Lines.h"

namespace opponent {

namespace {

using cards::CardIndex;

// A choice reads the codes of every line and of every card still to come.
std::optional<CardIndex> indexOfCode(const std::string& code) { return cards::Scoring::cardIndexOfCode(code); }

std::int32_t totalOf(std::span<const CardIndex> hand) {
    return cards::Scoring::calculateHandFromIndices(hand).getTotalScore();
}

// The indices of the codes, or nothing when one of them is no card code.
template <std::size_t N>
bool indicesOf(const std::vector<std::string>& codes, std::array<CardIndex, N>& out) {
    // Refuses a list that would overrun the array. After a false result the array may be partly
    // written, so callers must not use its contents.
    if (codes.size() > N) return false;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const std::optional<CardIndex> index = indexOfCode(codes[i]);
        if (!index) return false;
        out[i] = *index;
    }
    return true;
}

}  // namespace


Table tableOf(const std::vector<std::string>& codes, const std::vector<std::string>& remaining) {
    Table table;
    // Codes past the 25th are ignored. With fewer, the remaining cells keep their null pointers,
    // so the crib loop below can still index all five of its cells.
    table.cellCount = std::min(codes.size(), boardCellCount);
    for (std::size_t cell = 0; cell < table.cellCount; ++cell)
        table.cells[cell] = codes[cell].empty() ? nullptr : &codes[cell];
    for (const std::int32_t cell : standardCribSpaceNumbers)
        table.cribCells.push_back(table.cells[static_cast<std::size_t>(cell)]);
    table.potentialRemainingCards = &remaining;
    return table;
}

// Table and maps are held by reference, so they must outlive this object; the maps stay the
// caller's and can be read after a choice.
MoveSelection::MoveSelection(const Table& table, HandDict& existingHandDict, PotentialDict& existingPotentialValueDict)
    : table(table), hands(existingHandDict), potentials(existingPotentialValueDict) {}

Choice MoveSelection::chooseSpace(const std::string& card, std::int32_t playerNum, std::int32_t dealer,
                                  std::int32_t difficulty, engine::Random& random, std::int32_t expertStrength) {
    // The slots point into these maps, so maps and slots must be emptied together; a slot kept on
    // its own would point at a destroyed entry.
    hands = HandDict();
    potentials = PotentialDict();
    lineCaches = {};
    cribCards.reset();
    Choice choice;
    if (difficulty == expertDifficulty) {
        std::array<const std::string*, boardCellCount> cells{};
        std::copy_n(table.cells.begin(), table.cellCount, cells.begin());
        if (const std::optional<ExpertView> view =
                ExpertView::of(cells, card, table.potentialRemainingCards, playerNum, dealer)) {
            const ExpertChoice planned = chooseExpertCell(*view, expertStrength, random);
            choice.cell = planned.cell;
            if (planned.cell >= 0) choice.candidates.push_back(planned.cell);
            // Margins become whole hundredths: a mean of 1.234 is reported as 123.
            for (const ExpertCellValue& value : planned.values)
                choice.values.emplace_back(value.cell, static_cast<std::int32_t>(std::lround(value.meanMargin * 100)));
            return choice;
        }
        // No view could be built, so the scan below runs with the hard formula.
        difficulty = 2;
    }
    // Cells valued -5, 0 and 3 in that order give the candidates {first}, then {first, second},
    // then {third}: a tie appends, a higher value starts the list again.
    std::int32_t best = 0;
    for (std::size_t cell = 0; cell < table.cellCount; ++cell) {
        if (table.cells[cell] != nullptr) continue;
        const auto n = static_cast<std::int32_t>(cell);
        if (choice.candidates.empty()) choice.candidates.push_back(n);
        const std::int32_t value = valueForSpace(card, n, playerNum, dealer, difficulty, random);
        choice.values.emplace_back(n, value);
        if (value > best) {
            choice.candidates.assign(1, n);
            best = value;
        } else if (value == best) {
            choice.candidates.push_back(n);
        }
    }
    if (choice.candidates.empty()) return choice;  // a full board: the match never asks
    const auto pick = random.nextIntBelow(0, static_cast<std::int64_t>(choice.candidates.size()));
    choice.cell = choice.candidates[static_cast<std::size_t>(pick)];
    return choice;
}

std::int32_t MoveSelection::valueForSpace(const std::string& card, std::int32_t spaceNum, std::int32_t playerNum,
                                          std::int32_t dealer, std::int32_t difficulty, engine::Random& random) {
    const std::int32_t otherPlayer = playerNum == 1 ? 2 : 1;
    // Both references stay valid although the second call may insert into the same map, because
    // std::map does not move its entries.
    const std::vector<std::string>& own = handForSpaceAndPlayer(spaceNum, playerNum);
    const std::vector<std::string>& other = handForSpaceAndPlayer(spaceNum, otherPlayer);
    const std::int32_t addedOwn = addedValueOfLine(own, card, lineSlotOf(spaceNum, playerNum));
    const std::int32_t addedOther = addedValueOfLine(other, card, lineSlotOf(spaceNum, otherPlayer));

    std::int32_t cribAdded = 0;
    std::int32_t cribEstimate = 0;
    if (isCribSpace(spaceNum)) {
        // Read once per selection: the board does not change while its cells are valued.
        if (!cribCards) cribCards = cribHand();
        const std::vector<std::string>& crib = *cribCards;
        cribAdded = addedValueOfLine(crib, card, lineSlotOf(cribSpaceNumber, cribPlayerNumber));
        cribEstimate = estimateFor(crib, card, cribSpaceNumber, cribPlayerNumber);
        // The crib's points go to the dealer, so for the other player both the points now and the
        // estimate change sign.
        if (playerNum != dealer) {
            cribAdded = -cribAdded;
            cribEstimate = -cribEstimate;
        }
    }
    const std::int32_t estimateOwn = estimateFor(own, card, spaceNum, playerNum);
    const std::int32_t estimateOther = estimateFor(other, card, spaceNum, otherPlayer);

    switch (difficulty) {
        case expertDifficulty:
        // Points now weigh twenty times an estimate. With 4 added to the own line, 2 to the crib
        // and 1 to the other line, and estimates of 12, 12 and 8, the value is 20 x 5 + 12 + 12 -
        // 8 = 116.
        case 2: return 20 * (addedOwn + cribAdded - addedOther) + cribEstimate + estimateOwn - estimateOther;
        case 1: {
            // Drawn anew for each cell, so a slightly worse cell can win: a net 4 at 10 gives 40,
            // a net 5 at 7 gives 35. The estimates are left out.
            const auto multiplier = static_cast<std::int32_t>(random.nextIntInclusive(7, 10));
            return multiplier * (addedOwn + cribAdded - addedOther);
        }
        // Cells that pass all tie at 1, so the final draw picks among them without regard to how
        // many points they add.
        case 0: return addedOwn > 2 ? 1 : 0;
        default: return 0;
    }
}

// Cell 13 is slot 2 for player 1 and slot 8 for player 2. -1 means that the line has no slot, and
// callers must then work without one.
int MoveSelection::lineSlotOf(std::int32_t spaceNum, std::int32_t playerNum) {
    // Tested first, because the range check below would reject the crib's cell number -1.
    if (spaceNum == cribSpaceNumber && playerNum == cribPlayerNumber) return 10;
    if (spaceNum < 0 || spaceNum >= static_cast<std::int32_t>(boardCellCount)) return -1;
    if (playerNum == 1) return spaceNum / 5;
    if (playerNum == 2) return 5 + spaceNum % 5;
    return -1;
}

std::optional<cards::CardIndex> MoveSelection::indexOfCard(const std::string& card) {
    // A choice passes the same text for every cell: its address and its few characters answer.
    if (&card == parsedCardAddress && card.size() == parsedCard.size() &&
        std::equal(card.begin(), card.end(), parsedCard.begin()))
        return parsedCardIndex;
    parsedCardAddress = &card;
    parsedCard = card;
    // A text that is no card code is remembered as well, as an empty optional, and is not parsed
    // again.
    parsedCardIndex = indexOfCode(card);
    return parsedCardIndex;
}

std::int32_t MoveSelection::addedValueOfLine(const std::vector<std::string>& hand, const std::string& card, int slot) {
    const std::optional<CardIndex> index = indexOfCard(card);
    // Without a slot there is nowhere to keep the line's score, and without an index the card
    // cannot join the index array; the hand is then scored from its texts.
    if (slot < 0 || !index) return addedValueForHand(hand, card);
    LineCache& line = lineCaches[static_cast<std::size_t>(slot)];
    // The line without the card is scored once and reused for its other empty cells, so a repeat
    // costs a single scoring.
    if (!line.scored) {
        line.scored = true;
        // Strictly fewer than five cards, which leaves the place that the new card takes below.
        line.allCodes = hand.size() < line.cards.size() && indicesOf(hand, line.cards);
        if (line.allCodes) line.total = totalOf({line.cards.data(), hand.size()});
    }
    if (!line.allCodes) return addedValueForHand(hand, card);
    // Works on a copy, so the cached cards stay those of the line without the new card.
    std::array<CardIndex, 5> after = line.cards;
    after[hand.size()] = *index;
    return totalOf({after.data(), hand.size() + 1}) - line.total;
}

const std::vector<std::string>& MoveSelection::handForSpaceAndPlayer(std::int32_t spaceNum, std::int32_t playerNum) {
    const int slot = lineSlotOf(spaceNum, playerNum);
    // Answers a repeat without building the key text.
    if (slot >= 0 && lineCaches[static_cast<std::size_t>(slot)].hand != nullptr)
        return *lineCaches[static_cast<std::size_t>(slot)].hand;
    std::string key = lineKeyOf(spaceNum, playerNum);
    const std::vector<std::string>* found = nullptr;
    // An entry already in the caller's map is used as it stands; the board is read just when there
    // is none.
    if (const auto entry = hands.find(key); entry != hands.end()) {
        found = &entry->second;
    } else {
        std::vector<std::string> hand;
        hand.reserve(5);
        for (const std::int32_t cell : lineCellsOf(spaceNum, playerNum)) {
            const auto at = static_cast<std::size_t>(cell);
            if (at < table.cellCount && table.cells[at] != nullptr) hand.push_back(*table.cells[at]);
        }
        // The address of a map entry holds until that entry is erased, which is what allows the
        // slot to keep it.
        found = &hands.emplace(std::move(key), std::move(hand)).first->second;
    }
    if (slot >= 0) lineCaches[static_cast<std::size_t>(slot)].hand = found;
    return *found;
}

// Reads the table's crib list, because lineCellsOf finds no cells for the crib's own cell number.
std::vector<std::string> MoveSelection::cribHand() const {
    std::vector<std::string> crib;
    for (const std::string* code : table.cribCells)
        if (code != nullptr) crib.push_back(*code);
    return crib;
}

std::int32_t MoveSelection::addedValueForHand(const std::vector<std::string>& hand, const std::string& cardToPlay) {
    std::array<CardIndex, 5> indices{};
    const std::optional<CardIndex> card = indexOfCode(cardToPlay);
    // indicesOf accepts five codes, so the size check is what keeps the write to
    // indices[hand.size()] inside the array.
    if (card && indicesOf(hand, indices) && hand.size() < indices.size()) {
        // The span covers just the cards already in the hand, so writing the new card behind them
        // leaves its score unchanged.
        const std::span<const CardIndex> before(indices.data(), hand.size());
        indices[hand.size()] = *card;
        return totalOf({indices.data(), hand.size() + 1}) - totalOf(before);
    }
    std::vector<std::string> after = hand;
    after.push_back(cardToPlay);
    return cards::Scoring::calculateHand(after).getTotalScore() - cards::Scoring::calculateHand(hand).getTotalScore();
}

std::int32_t MoveSelection::estimateFor(const std::vector<std::string>& hand, const std::string& card,
                                        std::int32_t spaceNumber, std::int32_t playerNumber) {
    // The cell being valued is empty, so a line holds at most 4 cards.
    if (hand.size() >= 4) return addedValueForHand(hand, card);
    if (hand.size() <= 1) return 12;
    return potentialValueForHand(hand, card, spaceNumber, playerNumber);
}

std::int32_t MoveSelection::potentialValueForHand(const std::vector<std::string>& hand, const std::string& cardToPlay,
                                                  std::int32_t spaceNumber, std::int32_t playerNumber) {
    const int slot = lineSlotOf(spaceNumber, playerNumber);
    // The cached value is returned without looking at the hand or the card, so both must be the
    // ones it was computed from.
    if (slot >= 0 && lineCaches[static_cast<std::size_t>(slot)].potential != nullptr)
        return *lineCaches[static_cast<std::size_t>(slot)].potential;
    std::string key = lineKeyOf(spaceNumber, playerNumber);
    if (const auto found = potentials.find(key); found != potentials.end()) {
        if (slot >= 0) lineCaches[static_cast<std::size_t>(slot)].potential = &found->second;
        return found->second;
    }

    std::int32_t best = 0;
    std::array<CardIndex, 5> cardsOfHand{};
    const std::optional<CardIndex> card = indexOfCode(cardToPlay);
    const RemainingCards& toCome = remaining();
    // Two or three cards plus the new one leave two or one to come. One unreadable text among the
    // hand, the card or the codes to come sends the whole estimate down the plain path.
    const bool fast = card && toCome.allCodes && (hand.size() == 2 || hand.size() == 3) && indicesOf(hand, cardsOfHand);
    if (fast) {
        // The copy less the first occurrence of the card; a combination never holds two equal codes,
        // so further copies of a code add nothing new.
        std::uint64_t completions = toCome.cards;
        // The bit is cleared just when the card is the sole copy; with two or more, another can
        // still complete the line.
        if (toCome.copies[*card] == 1) completions &= ~(std::uint64_t{1} << *card);
        cardsOfHand[hand.size()] = *card;
        best = cards::Scoring::bestCompletedTotal({cardsOfHand.data(), hand.size() + 1}, completions);
    } else {
        best = plainPotential(hand, cardToPlay);
    }
    const auto stored = potentials.emplace(std::move(key), best).first;
    if (slot >= 0) lineCaches[static_cast<std::size_t>(slot)].potential = &stored->second;
    return best;
}

// Tries each completion in full: a hand of three draws 1 further code, a hand of two draws 2. A
// missing list, or one too short to fill the line, gives no combination and the result stays 0.
std::int32_t MoveSelection::plainPotential(const std::vector<std::string>& hand, const std::string& cardToPlay) const {
    std::vector<std::string> copy;
    if (table.potentialRemainingCards != nullptr) copy = *table.potentialRemainingCards;
    if (const auto found = std::find(copy.begin(), copy.end(), cardToPlay); found != copy.end()) copy.erase(found);
    const int length = 4 - static_cast<int>(hand.size());
    std::vector<std::vector<std::string>> combinations;
    // Copied out because the iterator reuses one vector and overwrites it as it moves.
    for (const std::vector<std::string>& combination : KCombinations<std::string>(std::move(copy), length))
        combinations.push_back(combination);
    std::int32_t best = 0;
    for (const std::vector<std::string>& combination : combinations) {
        std::vector<std::string> full = hand;
        full.push_back(cardToPlay);
        full.insert(full.end(), combination.begin(), combination.end());
        best = std::max(best, cards::Scoring::calculateHand(full).getTotalScore());
    }
    return best;
}

// Asks the table's own list, so a table with other crib cells is followed here.
bool MoveSelection::isCribSpace(std::int32_t spaceNum) const {
    return std::find(table.cribSpaceNumbers.begin(), table.cribSpaceNumbers.end(), spaceNum) !=
           table.cribSpaceNumbers.end();
}

const RemainingCards& MoveSelection::remaining() {
    if (remainingCards) return *remainingCards;
    RemainingCards& read = remainingCards.emplace();
    // The result is stored before this test, so a missing list is remembered too, as no cards to
    // come with allCodes still true.
    if (table.potentialRemainingCards == nullptr) return read;
    for (const std::string& code : *table.potentialRemainingCards) {
        const std::optional<CardIndex> index = indexOfCode(code);
        if (!index) {
            read.allCodes = false;
            continue;
        }
        read.cards |= std::uint64_t{1} << *index;
        // Counting stops at 2, since the one question asked of it is whether there is exactly one
        // copy; it also keeps the small counter from wrapping.
        if (read.copies[*index] < 2) ++read.copies[*index];
    }
    return read;
}

}  // namespace opponent
