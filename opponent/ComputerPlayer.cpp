/*
 * Chooses the cell for the computer's card, turning board nodes into the plain card codes that the
 * choosers read. Each choice starts from a Table; the expert's difficulty makes an ExpertView of
 * it for the search, while other difficulties, or a text that is no card code, go to
 * MoveSelection. A choice is made either whole in getSpaceToPlay or begun by beginSpaceToPlay and
 * collected through thinkOn. Both ways share one generator and one watch, which looks before an
 * expert choice and remembers after it.
 */
#include "opponent/ComputerPlayer.h"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/App.h"
#include "engine/Node.h"
#include "match/BoardSpace.h"
#include "match/Game.h"
#include "menus/PreferenceKeys.h"

namespace opponent {

namespace {

// Null stands for a missing node, a node without a BoardSpace and an empty space alike. Otherwise
// the pointer leads to the card's own name, not to a copy.
const std::string* codeOnCell(const engine::Node* cell) {
    if (cell == nullptr) return nullptr;
    const auto* space = cell->getComponent<match::BoardSpace>();
    return space != nullptr && space->card != nullptr ? &space->card->name() : nullptr;
}

// Without a game the reference goes to a static empty list, so it never dangles and callers need
// only check the size.
const std::vector<engine::Node*>& boardOf(const match::Game* game) {
    static const std::vector<engine::Node*> none;
    return game != nullptr ? game->boardSpaces : none;
}

}  // namespace

void ComputerPlayer::onStart() {
    game = app().findFirstActive<match::Game>();
    // Drawn from the device's source rather than seeded from the millisecond clock: two players started in
    // the same millisecond would otherwise draw alike, and a seeded device (tools, tests) replays exactly.
    random = app().newRandom();
    // Emptied first, so that a repeated start does not list the crib cells twice.
    cribHand.clear();
    const std::vector<engine::Node*>& board = boardOf(game);
    // The bounds leave out 0 and 24, which 4 divides too; 4, 8, 12, 16 and 20 remain.
    for (std::size_t p = 1; p <= 23 && p < board.size(); ++p)
        if (p % 4 == 0) cribHand.push_back(board[p]);
    difficulty = app().prefs().getInt(menus::prefs::computerDifficulty, menus::prefs::difficultyDefaultForSetup);
    app().log().line("Computer difficulty: " + std::to_string(difficulty));
    expertStrength = std::clamp(app().prefs().getInt(menus::prefs::expertStrength, menus::prefs::expertStrengthDefault),
                                minExpertStrength, maxExpertStrength);
}

engine::Random& ComputerPlayer::generator() {
    // Only a player that never started (a test that calls it directly) lacks one.
    if (!random) random.emplace(0);
    return *random;
}

// The crib's codes come from the nodes found at start, not from `boardSpaces`. The table points at
// the game's own list of remaining cards, so it is made anew for each use.
Table ComputerPlayer::tableOf(const std::vector<engine::Node*>& boardSpaces) const {
    Table table;
    table.cellCount = std::min(boardSpaces.size(), boardCellCount);
    for (std::size_t cell = 0; cell < table.cellCount; ++cell) table.cells[cell] = codeOnCell(boardSpaces[cell]);
    for (const engine::Node* cell : cribHand) table.cribCells.push_back(codeOnCell(cell));
    table.cribSpaceNumbers = cribSpaceNumbers;
    table.potentialRemainingCards = game != nullptr ? &game->potentialRemainingCards : nullptr;
    return table;
}

std::optional<ExpertView> ComputerPlayer::expertViewOf(const Table& table, const std::string& card,
                                                      std::int32_t playerNum, std::int32_t dealer) {
    // Cells past a short board stay null, which ExpertView::of reads as empty.
    std::array<const std::string*, boardCellCount> cells{};
    std::copy_n(table.cells.begin(), table.cellCount, cells.begin());
    return ExpertView::of(cells, card, table.potentialRemainingCards, playerNum, dealer);
}

std::int32_t ComputerPlayer::getSpaceToPlay(const std::vector<engine::Node*>& boardSpaces, const std::string& card,
                                            std::int32_t playerNum, std::int32_t dealer) {
    const Table table = tableOf(boardSpaces);
    if (difficulty == expertDifficulty) {
        if (std::optional<ExpertView> view = expertViewOf(table, card, playerNum, dealer)) {
            // As the move selection's choice would: the caches start afresh, though the expert does not use them.
            existingHandDict = HandDict();
            existingPotentialValueDict = PotentialDict();
            // Must precede the search, whose planner reads the opponentGrabsPoints flag that this
            // sets.
            watch.look(*view);
            const std::int32_t cell = chooseExpertCell(*view, expertStrength, generator(), expertModel).cell;
            // Keeps the board with this card placed, so that the next look can find the opponent's
            // card as the single added one.
            watch.remember(*view, cell);
            return cell;
        }
    }
    MoveSelection selection(table, existingHandDict, existingPotentialValueDict);
    return selection.chooseSpace(card, playerNum, dealer, difficulty, generator(), expertStrength).cell;
}

void ComputerPlayer::beginSpaceToPlay(const std::vector<engine::Node*>& boardSpaces, const std::string& card,
                                      std::int32_t playerNum, std::int32_t dealer) {
    thought.search.reset();
    chosen.reset();
    if (difficulty == expertDifficulty) {
        const Table table = tableOf(boardSpaces);
        if (std::optional<ExpertView> view = expertViewOf(table, card, playerNum, dealer)) {
            existingHandDict = HandDict();
            existingPotentialValueDict = PotentialDict();
            watch.look(*view);
            // The search copies the view but keeps a reference to the generator, so other draws
            // made from it meanwhile would change the outcome.
            thought.search = std::make_unique<ExpertSearch>(*view, expertStrength, generator(), expertModel);
            return;
        }
    }
    chosen = getSpaceToPlay(boardSpaces, card, playerNum, dealer);
}

std::optional<std::int32_t> ComputerPlayer::thinkOn() {
    ExpertSearch* search = thought.search.get();
    // The exchange hands a quick choice out once; later calls give nothing, as when none was
    // begun.
    if (search == nullptr) return std::exchange(chosen, std::nullopt);
    // Each call plays at least one deal or exact piece, even over budget: with ten cells still in
    // and nine cards to deal, one deal costs 10 * (45 + 99 + 1) = 1450 steps.
    if (!search->step(expertStepsPerFrame)) return std::nullopt;
    // Copied out, since choice() refers into the search that is freed below.
    const std::int32_t cell = search->choice().cell;
    watch.remember(search->view(), cell);
    thought.search.reset();
    return cell;
}

std::vector<engine::Node*> ComputerPlayer::getOtherSpacesForSpaceAndPlayer(std::int32_t spaceNumber,
                                                                           std::int32_t playerNumber) const {
    const std::vector<engine::Node*>& board = boardOf(game);
    std::vector<engine::Node*> cells;
    // The cast turns a negative number into a huge one, so this single test drops cells on either
    // side of the board.
    for (const std::int32_t cell : lineCellsOf(spaceNumber, playerNumber))
        if (static_cast<std::size_t>(cell) < board.size()) cells.push_back(board[static_cast<std::size_t>(cell)]);
    return cells;
}

const std::vector<std::string>& ComputerPlayer::getHandForSpaceAndPlayer(std::int32_t spaceNum,
                                                                         std::int32_t playerNum) {
    const Table table = tableOf(boardOf(game));
    MoveSelection selection(table, existingHandDict, existingPotentialValueDict);
    return selection.handForSpaceAndPlayer(spaceNum, playerNum);
}

}  // namespace opponent
