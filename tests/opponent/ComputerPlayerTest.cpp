// The computer player on the game screen: its start, its caches from one choice to the next, and whole
// games against it at each difficulty, with the human's cards placed by tapping cells.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "TableDriver.h"
#include "cards/Selectable.h"
#include "engine/TextLabel.h"
#include "match/BoardSpace.h"
#include "match/ComputerOpponent.h"
#include "menus/PreferenceKeys.h"
#include "net/Multiplayer.h"
#include "opponent/ComputerPlayer.h"
#include "screens/ScreenNames.h"

namespace {

using opponent::ComputerPlayer;
using test::TableDriver;
using test::TableOptions;

// Passes every question on to the computer player and notes what it answered.
struct Witness final : match::ComputerOpponent {
    // One question and its answer, kept in the order asked.
    struct Answer {
        std::string card;
        std::int32_t cell;
    };
    // Not owned. It must be set before the match asks anything, since getSpaceToPlay uses it
    // without a null check.
    match::ComputerOpponent* player = nullptr;
    std::vector<Answer> answers;

    // Arguments and answer pass through unchanged, so the match plays as it would without the
    // witness. Each call adds one entry, which lets the tests count the computer's turns.
    std::int32_t getSpaceToPlay(const std::vector<engine::Node*>& boardSpaces, const std::string& card,
                                std::int32_t playerNum, std::int32_t dealer) override {
        const std::int32_t cell = player->getSpaceToPlay(boardSpaces, card, playerNum, dealer);
        answers.push_back({card, cell});
        return cell;
    }
};

// The computer player is a component on the match's own node. A missing one throws, so the test
// fails with a message instead of going on with a null pointer.
ComputerPlayer& computerOf(TableDriver& table) {
    auto* player = table.game().node().getComponent<ComputerPlayer>();
    if (player == nullptr) throw std::logic_error("no computer player beside the match");
    return *player;
}

// An empty difficulty is passed on as it is, so that a test can see what the player falls back to.
TableOptions againstTheComputer(std::optional<int> difficulty, std::uint64_t seed = 1) {
    TableOptions options;
    options.numPlayers = 1;
    options.difficulty = difficulty;
    options.seed = seed;
    return options;
}

// Loads a match against the computer and puts the witness in front of it before the first deal ends.
void startWatchedMatch(TableDriver& table, Witness& witness) {
    net::Multiplayer& room = net::multiplayer(table.app());
    // Takes the steps to a local match one by one, because the witness has to go in after the
    // match has found its computer player and before it first asks it for a cell.
    room.setOfflineMode(true);
    room.createRoom("");
    table.app().loadScreen(screens::gameScreen);
    // After this frame the new screen's match exists and has its computerPlayer, which the lines
    // below read and then replace.
    table.frame();
    witness.player = table.game().computerPlayer;
    ASSERT_EQ(witness.player, &computerOf(table)) << "the match takes the screen's computer player";
    // The real player was saved in the witness first; in the other order the witness would pass
    // questions to itself without end.
    table.game().computerPlayer = &witness;
    table.waitForDeal();
}

TEST(ComputerPlayer, StartsWithTheMatchTheCribCellsAndTheStoredDifficulty) {
    TableDriver table(againstTheComputer(2));
    table.startLocalMatch();
    ComputerPlayer& player = computerOf(table);
    const match::Game& game = table.game();
    EXPECT_EQ(player.game, &game);
    EXPECT_TRUE(player.random.has_value());
    EXPECT_EQ(player.difficulty, 2);
    EXPECT_TRUE(table.app().log().contains("Computer difficulty: 2"));
    // Cells count from 0, row by row, five to a row, so the crib is the diagonal from the top
    // right to the bottom left: row 0 column 4 is 4, row 1 column 3 is 8, and so on to 20.
    EXPECT_EQ(player.cribSpaceNumbers, (std::vector<std::int32_t>{4, 8, 12, 16, 20}));
    const std::vector<engine::Node*> crib{game.boardSpaces[4], game.boardSpaces[8], game.boardSpaces[12],
                                          game.boardSpaces[16], game.boardSpaces[20]};
    // The same cells as board nodes, compared by pointer and in the same order.
    EXPECT_EQ(player.cribHand, crib);
    // Player 2 plays the columns. Cell 7 is in column 7 % 5 = 2, which gives cells 2, 7, 12, 17
    // and 22; the cell asked about is among them.
    EXPECT_EQ(player.getOtherSpacesForSpaceAndPlayer(7, 2),
              (std::vector<engine::Node*>{game.boardSpaces[2], game.boardSpaces[7], game.boardSpaces[12],
                                          game.boardSpaces[17], game.boardSpaces[22]}));
    // The starter lies on the centre cell from the deal on.
    EXPECT_EQ(player.getHandForSpaceAndPlayer(2, 2), std::vector<std::string>{game.boardSpaces[12]->getComponent<match::BoardSpace>()->card->name()});

    // With no difficulty given, the player uses 1, and the log names that number too.
    TableDriver unset(againstTheComputer(std::nullopt));
    unset.startLocalMatch();
    EXPECT_EQ(computerOf(unset).difficulty, 1);
    EXPECT_TRUE(unset.app().log().contains("Computer difficulty: 1"));
}

TEST(ComputerPlayer, EveryChoiceStartsFromFreshCaches) {
    TableDriver table(againstTheComputer(2, 3));
    Witness witness;
    startWatchedMatch(table, witness);
    table.settle();
    ComputerPlayer& player = computerOf(table);
    for (int turn = 0; turn < 3; ++turn) {
        // Plants a marker in each cache. If the next choice kept what an earlier one had stored,
        // the marker would still be there afterwards.
        player.existingHandDict["99"] = {"SA"};
        player.existingPotentialValueDict["99"] = 500;
        const std::size_t before = witness.answers.size();
        table.placeOnFirstEmptyCellAndConfirm();
        table.settle();
        // Exactly one new answer means that the caches checked below were filled by the choice
        // that followed this placement.
        ASSERT_EQ(witness.answers.size(), before + 1);
        EXPECT_FALSE(player.existingHandDict.contains("99"));
        EXPECT_FALSE(player.existingPotentialValueDict.contains("99"));
        // Every cached line hand is read from the board of that choice: its codes lie on the board now.
        for (const auto& [key, hand] : player.existingHandDict)
            for (const std::string& code : hand)
                EXPECT_TRUE(std::any_of(table.game().boardSpaces.begin(), table.game().boardSpaces.end(), [&](engine::Node* cell) {
                    // An empty cell has a null card, and a card node's name is its code.
                    const engine::Node* card = cell->getComponent<match::BoardSpace>()->card;
                    return card != nullptr && card->name() == code;
                })) << key << " holds " << code;
    }
}

// The parameter is the difficulty.
class GameAgainstTheComputer : public ::testing::TestWithParam<int> {};

TEST_P(GameAgainstTheComputer, RunsToTheEndWithTheHumanTappingCells) {
    const int difficulty = GetParam();
    // Each difficulty gets a fixed seed of its own: 20, 21 or 22.
    TableDriver table(againstTheComputer(difficulty, 20 + static_cast<std::uint64_t>(difficulty)));
    Witness witness;
    startWatchedMatch(table, witness);
    match::Game& game = table.game();
    EXPECT_EQ(computerOf(table).difficulty, difficulty);

    int rounds = 0;
    // The limit of 40 rounds makes a match that never ends fail at the check after the loop
    // instead of running on.
    for (; rounds < 40 && !game.gameOverTrigged; ++rounds) {
        // The first round was already dealt by startWatchedMatch; later ones are started from the
        // summary.
        if (rounds > 0) {
            table.tapControl("NextRoundBtn");
            table.waitForDeal();
        }
        // Skips the answers of earlier rounds, whose cards are no longer the ones on the board.
        std::size_t answered = witness.answers.size();
        // The starter leaves 24 cells, 12 for each player. Twelve passes place the human's cards,
        // and the thirteenth settles the end of the round and finds the summary.
        for (int turn = 0; turn < 13; ++turn) {
            table.settle();
            // The computer's card has travelled to the cell it chose.
            while (answered < witness.answers.size()) {
                const Witness::Answer& answer = witness.answers[answered++];
                engine::Node* card = table.cardOn(answer.cell);
                ASSERT_NE(card, nullptr) << "cell " << answer.cell;
                EXPECT_EQ(card->name(), answer.card);
            }
            // Comes after the loop above, so that the computer's card is still checked when it was
            // the last of the round.
            if (table.isShown("ScoringSummary")) break;
            // The turn is back with the human, whose next card is face up.
            ASSERT_EQ(game.currentPlayer, 1);
            // Must hold before the next line, which takes the top card from the back of the list.
            ASSERT_FALSE(game.player1CardList.empty());
            EXPECT_TRUE(game.player1CardList.back()->getComponent<cards::Selectable>()->faceUp);
            table.tapCell(table.firstEmptyCell());
            table.confirm();
        }
        ASSERT_TRUE(table.isShown("ScoringSummary")) << "round " << rounds + 1;
        // The witness counts over the whole match: 12 answers after the first round, 24 after the
        // second.
        EXPECT_EQ(witness.answers.size(), 12u * static_cast<std::size_t>(rounds + 1));
    }

    ASSERT_TRUE(game.gameOverTrigged);
    // Either player may be the one who reached the winning score, so the higher of the two is
    // compared.
    EXPECT_GE(std::max(match::scoreOf(game.player1Score), match::scoreOf(game.player2Score)), match::Game::WINNING_SCORE);
    const std::string winner = table.text("WinnerText");
    EXPECT_TRUE(winner == "Ada wins!" || winner == "Computer wins!" || winner == "Tie Game!") << winner;
    EXPECT_TRUE(table.isShown("WinnerText"));
    auto& prefs = table.app().prefs();
    // Counted once for the match, however many rounds it took, and under its own difficulty.
    EXPECT_EQ(prefs.getInt(menus::prefs::withDifficulty(menus::prefs::singlePlayerTotalGames, difficulty)), 1);
    // A tie is not a win: the comparison is strict, so equal scores leave the wins at 0.
    const bool humanWon = match::scoreOf(game.player1Score) > match::scoreOf(game.player2Score);
    EXPECT_EQ(prefs.getInt(menus::prefs::withDifficulty(menus::prefs::singlePlayerWins, difficulty)), humanWon ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(EachDifficulty, GameAgainstTheComputer, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // GoogleTest needs a different name for each value. Everything other
                             // than 0 and 1 is called "Hard" here, so a further value such as 3
                             // needs a name of its own.
                             return std::string(info.param == 0 ? "Easy" : info.param == 1 ? "Normal" : "Hard");
                         });

}  // namespace
