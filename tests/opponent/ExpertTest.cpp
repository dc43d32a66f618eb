// The expert and the hint: what they may know, that they take what a board plainly offers, that their
// work is bounded by the strength and not the clock, and a whole game against the expert on the screen;
// and that both are thought over frames, with the choice of the whole thought and never for a stale board.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "TableDriver.h"
#include "cards/CardCode.h"
#include "cards/Scoring.h"
#include "engine/Random.h"
#include "match/Game.h"
#include "menus/PreferenceKeys.h"
#include "net/Multiplayer.h"
#include "opponent/ComputerPlayer.h"
#include "opponent/Expert.h"
#include "opponent/Hint.h"
#include "opponent/MoveSelection.h"
#include "screens/ScreenNames.h"
#include "table/HintBtn.h"

namespace {

using opponent::ExpertView;

// A board as 25 codes ("" empty), with every code not on it nor the card still to come.
struct Board {
    std::vector<std::string> cells;
    std::vector<std::string> unseen;

    explicit Board(std::vector<std::string> codes) : cells(std::move(codes)) {
        for (int index = 0; index < cards::CARD_COUNT; ++index) {
            const std::string code(cards::cardCodeOf(static_cast<cards::CardIndex>(index)));
            if (std::find(cells.begin(), cells.end(), code) == cells.end()) unseen.push_back(code);
        }
    }

    ExpertView view(const std::string& card, std::int32_t player, std::int32_t dealer) const {
        std::array<const std::string*, 25> pointers{};
        for (std::size_t cell = 0; cell < pointers.size(); ++cell) pointers[cell] = &cells[cell];
        return *ExpertView::of(pointers, card, &unseen, player, dealer);
    }
};

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> codes;
    std::string code;
    for (const char c : text + ",") {
        if (c != ',') {
            code += c;
            continue;
        }
        codes.push_back(code == "-" ? "" : code);
        code.clear();
    }
    return codes;
}

// Cells 23 and 24 are left. Column 4 (cells 3, 8, 13, 18) holds the four fives, so a ten-card on cell 23
// makes four more fifteens for player 2; row 5 (cells 20..24) and column 5 gain nothing from a king.
const Board lastTwo(split("SA,S2,S3,S5,C7,"
                          "S6,S7,S8,D5,C9,"
                          "H2,H3,C2,H5,D8,"
                          "HA,D2,D3,C5,S9,"
                          "DA,CA,HQ,-,-"));

// Three cells left (4, 23 and 24): row 1 holds four spades, so a spade on cell 4 may make a flush, and
// cell 4 is on the crib too.
const Board lastThree(split("SA,S2,S3,S5,-,"
                            "S6,S7,S8,D5,C9,"
                            "H2,H3,C2,H5,D8,"
                            "HA,D2,D3,C5,S9,"
                            "DA,CA,HQ,-,-"));

// The expected margin of each empty cell for the view's player when every deal of the unseen cards is
// played out with the best placements of both, worked out card by card and scored by the plain scorer.
struct PlainEndgame {
    const Board& board;
    std::int32_t player;
    std::int32_t dealer;

    double margin(std::vector<std::string> cells) const {
        const auto points = [&](auto cellOf) {
            std::vector<std::string> hand;
            for (int i = 0; i < 5; ++i)
                if (!cells[static_cast<std::size_t>(cellOf(i))].empty()) hand.push_back(cells[static_cast<std::size_t>(cellOf(i))]);
            return cards::Scoring::calculateHand(hand).getTotalScore();
        };
        int rows = 0;
        int columns = 0;
        for (int line = 0; line < 5; ++line) {
            rows += points([&](int i) { return 5 * line + i; });
            columns += points([&](int i) { return line + 5 * i; });
        }
        (dealer == 1 ? rows : columns) += points([](int i) { return 4 * (i + 1); });
        return player == 1 ? rows - columns : columns - rows;
    }

    // The placing player puts each card that may come on its best cell, from the opponent on.
    double value(std::vector<std::string>& cells, std::vector<std::string>& pool, std::int32_t placing) const {
        std::vector<std::size_t> empties;
        for (std::size_t cell = 0; cell < cells.size(); ++cell)
            if (cells[cell].empty()) empties.push_back(cell);
        if (empties.empty() || pool.empty()) return margin(cells);
        double sum = 0;
        for (std::size_t drawn = 0; drawn < pool.size(); ++drawn) {
            std::vector<std::string> rest = pool;
            const std::string card = rest[drawn];
            rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(drawn));
            double best = 0;
            for (std::size_t i = 0; i < empties.size(); ++i) {
                cells[empties[i]] = card;
                const double outcome = value(cells, rest, placing == 1 ? 2 : 1);
                cells[empties[i]].clear();
                if (i == 0 || (placing == player ? outcome > best : outcome < best)) best = outcome;
            }
            sum += best;
        }
        return sum / static_cast<double>(pool.size());
    }

    double ofCell(const std::string& card, std::size_t cell) const {
        std::vector<std::string> cells = board.cells;
        cells[cell] = card;
        std::vector<std::string> pool;
        for (const std::string& code : board.unseen)
            if (code != card) pool.push_back(code);
        return value(cells, pool, player == 1 ? 2 : 1);
    }
};

// [Exact endgame] With three cells left the expert plays every deal out with both players' best
// placements: each cell's value is the plain card-by-card expectation, to the rounding, however the
// unseen cards are grouped by kind (the flush of row 1 keeps the spades apart), and it plays the best.
TEST(Expert, ThreeCellsFromTheEndItPlaysEveryDealOutExactly) {
    struct Case {
        const char* card;
        std::int32_t player;
        std::int32_t dealer;
    };
    for (const Case& c : {Case{"D10", 1, 1}, Case{"S4", 1, 2}, Case{"HK", 2, 1}, Case{"C4", 2, 2}}) {
        SCOPED_TRACE(std::string(c.card) + ", player " + std::to_string(c.player) + ", dealer " + std::to_string(c.dealer));
        const PlainEndgame plain{lastThree, c.player, c.dealer};
        engine::Random random(3);
        const engine::Random before = random;
        const opponent::ExpertChoice choice =
            opponent::chooseExpertCell(lastThree.view(c.card, c.player, c.dealer), opponent::maxExpertStrength, random);
        engine::Random untouched = before;
        EXPECT_EQ(random.nextBits(), untouched.nextBits()) << "the exact endgame drew from the generator";
        ASSERT_EQ(choice.values.size(), 3u);
        double best = -1000;
        std::int32_t bestCell = -1;
        for (const opponent::ExpertCellValue& value : choice.values) {
            const double expected = plain.ofCell(c.card, static_cast<std::size_t>(value.cell));
            EXPECT_NEAR(value.meanMargin, expected, 1e-9) << "cell " << value.cell;
            if (expected > best + 1e-9) {
                best = expected;
                bestCell = value.cell;
            }
        }
        EXPECT_EQ(choice.cell, bestCell);
    }
    // The classic expert, which only rolls out, plays the same position by sampling.
    engine::Random random(3);
    const opponent::ExpertChoice classic = opponent::chooseExpertCell(
        lastThree.view("D10", 1, 1), opponent::maxExpertStrength, random, opponent::ExpertModel::classic);
    EXPECT_GT(classic.values.front().rollouts, 100);
}

// The watch judges the opponent's card between two of the expert's moves: the hard player's placements
// all fit the point grabber's rule, and soon more of them than the planner's; a board that is no
// continuation of the remembered one (a new round) is not judged.
TEST(Expert, ItsWatchTellsAPointGrabberFromTheBoard) {
    const Board start(split("-,-,-,-,-,-,SK,-,-,-,-,-,C2,-,-,-,D9,-,-,-,-,-,-,-,-"));
    const std::vector<std::string> mine{"H5", "C3", "S8", "D4", "HA", "C9"};
    const std::vector<std::string> theirs{"DJ", "S5", "H7", "C6", "D2", "SQ"};
    opponent::OpponentWatch watch;
    std::vector<std::string> codes = start.cells;
    std::vector<bool> grabs;
    for (std::size_t turn = 0; turn < mine.size(); ++turn) {
        ExpertView view = Board(codes).view(mine[turn], 1, 2);
        watch.look(view);
        grabs.push_back(view.opponentGrabsPoints);
        const auto empty = std::find(codes.begin(), codes.end(), std::string());
        watch.remember(view, static_cast<std::int32_t>(empty - codes.begin()));
        *empty = mine[turn];
        opponent::HandDict hands;
        opponent::PotentialDict potentials;
        const std::vector<std::string> remaining = Board(codes).unseen;
        const opponent::Table table = opponent::tableOf(codes, remaining);
        opponent::MoveSelection hard(table, hands, potentials);
        engine::Random random(turn);
        codes[static_cast<std::size_t>(hard.chooseSpace(theirs[turn], 2, 2, 2, random).cell)] = theirs[turn];
    }
    EXPECT_FALSE(grabs.front()) << "nothing seen yet: the opponent is thought to plan";
    EXPECT_TRUE(grabs.back());
    EXPECT_EQ(watch.eagerFits, static_cast<std::int32_t>(mine.size()) - 1);
    EXPECT_LT(watch.plannerFits, watch.eagerFits);

    // A new round: the board is not the remembered one with a card more.
    ExpertView last = Board(codes).view("S2", 1, 2);
    watch.look(last);
    watch.remember(last, static_cast<std::int32_t>(std::find(codes.begin(), codes.end(), std::string()) - codes.begin()));
    const std::int32_t eagerNow = watch.eagerFits;
    const std::int32_t plannerNow = watch.plannerFits;
    ExpertView fresh = start.view("S8", 1, 2);
    watch.look(fresh);
    EXPECT_EQ(watch.eagerFits, eagerNow);
    EXPECT_EQ(watch.plannerFits, plannerNow);
}

TEST(Expert, TakesThePointsAtTheEndOfARoundForEitherPlayer) {
    engine::Random random(1);
    // Player 2 owns column 4: a king there makes four more fifteens with the four fives (8 points).
    EXPECT_EQ(opponent::chooseExpertCell(lastTwo.view("SK", 2, 1), 1, random).cell, 23);
    // Player 1 owns row 5 and must not give column 4 those points: the king goes on cell 24, and the last
    // card, the opponent's, decides what cell 23 is worth.
    EXPECT_EQ(opponent::chooseExpertCell(lastTwo.view("SK", 1, 1), 1, random).cell, 24);
}

TEST(Expert, NeverReadsTheOrderOfTheUnseenCards) {
    Board board(split("-,-,-,-,-,-,SK,-,-,-,-,-,C2,-,-,-,D9,-,-,-,-,-,-,-,-"));
    const ExpertView view = board.view("H5", 2, 1);
    engine::Random random(7);
    engine::Random replay = random;
    const opponent::ExpertChoice first = opponent::chooseExpertCell(view, 2, random);

    std::reverse(board.unseen.begin(), board.unseen.end());
    engine::Random shuffler(3);
    for (std::size_t i = board.unseen.size(); i > 1; --i)
        std::swap(board.unseen[i - 1], board.unseen[static_cast<std::size_t>(shuffler.nextIntBelow(0, static_cast<std::int64_t>(i)))]);
    const opponent::ExpertChoice second = opponent::chooseExpertCell(board.view("H5", 2, 1), 2, replay);
    EXPECT_EQ(second.cell, first.cell);
    for (std::size_t i = 0; i < first.values.size(); ++i) EXPECT_EQ(second.values[i].meanMargin, first.values[i].meanMargin);
}

TEST(Expert, ItsWorkIsACountThatEachStrengthStepQuarters) {
    const Board board(split("-,-,-,-,-,-,SK,-,-,-,-,-,C2,-,-,-,D9,-,-,-,-,-,-,-,-"));
    const ExpertView view = board.view("H5", 1, 2);
    long previous = 0;
    for (std::int32_t strength = opponent::minExpertStrength; strength <= opponent::maxExpertStrength; ++strength) {
        if (strength < opponent::maxExpertStrength) {
            EXPECT_NEAR(static_cast<double>(opponent::expertWorkBudget(strength) * 4),
                        static_cast<double>(opponent::expertWorkBudget(strength + 1)), 4);
        }
        engine::Random random(11);
        engine::Random replay = random;
        const opponent::ExpertChoice choice = opponent::chooseExpertCell(view, strength, random);
        EXPECT_EQ(opponent::chooseExpertCell(view, strength, replay).cell, choice.cell) << "strength " << strength;
        long rollouts = 0;
        for (const opponent::ExpertCellValue& value : choice.values) rollouts += value.rollouts;
        EXPECT_GT(rollouts, previous) << "strength " << strength;
        previous = rollouts;
        ASSERT_EQ(choice.values.size(), 22u);
    }
    EXPECT_EQ(opponent::expertWorkBudget(0), opponent::expertWorkBudget(1));
    EXPECT_EQ(opponent::expertWorkBudget(9), opponent::expertWorkBudget(5));
}

// Made in slices of any size, the choice is the whole choice: the same cell, the same values of every
// cell, and the generator left where the whole choice leaves it.
TEST(Expert, AChoiceMadeInSlicesIsTheWholeChoice) {
    struct Position {
        Board board;
        const char* card;
        std::int32_t player;
        std::int32_t dealer;
    };
    const std::vector<Position> positions{
        {Board(split("-,-,-,-,-,-,-,-,-,-,-,-,C2,-,-,-,-,-,-,-,-,-,-,-,-")), "H5", 1, 2},
        {Board(split("-,-,-,-,-,-,SK,-,-,-,-,-,C2,-,-,-,D9,-,-,-,-,-,-,-,-")), "H5", 2, 1},
        {Board(split("D5,-,H5,C4,-,-,S6,-,-,-,HJ,-,C2,-,S3,-,-,D8,-,-,-,CQ,-,-,H9")), "S4", 1, 1},
        {lastTwo, "SK", 2, 1},
        {lastThree, "S4", 1, 2},
    };
    for (std::size_t p = 0; p < positions.size(); ++p) {
        const Position& position = positions[p];
        const ExpertView view = position.board.view(position.card, position.player, position.dealer);
        for (const std::int32_t strength : {1, 3, 5}) {
            for (const std::uint64_t seed : {1u, 29u}) {
                engine::Random whole(seed);
                const opponent::ExpertChoice expected = opponent::chooseExpertCell(view, strength, whole);
                for (const std::int64_t slice : {std::int64_t{1}, std::int64_t{77777}, opponent::expertStepsPerFrame}) {
                    SCOPED_TRACE("position " + std::to_string(p) + ", strength " + std::to_string(strength) + ", seed " +
                                 std::to_string(seed) + ", slice " + std::to_string(slice));
                    engine::Random random(seed);
                    opponent::ExpertSearch search(view, strength, random);
                    int slices = 1;
                    while (!search.step(slice)) ++slices;
                    EXPECT_TRUE(search.done());
                    if (slice == 1 && strength > 1) {
                        EXPECT_GT(slices, 2) << "a slice of one step played more than one deal";
                    }
                    const opponent::ExpertChoice& choice = search.choice();
                    EXPECT_EQ(choice.cell, expected.cell);
                    ASSERT_EQ(choice.values.size(), expected.values.size());
                    for (std::size_t i = 0; i < choice.values.size(); ++i) {
                        EXPECT_EQ(choice.values[i].cell, expected.values[i].cell);
                        EXPECT_EQ(choice.values[i].rollouts, expected.values[i].rollouts);
                        EXPECT_EQ(choice.values[i].meanMargin, expected.values[i].meanMargin);
                    }
                    engine::Random after = whole;
                    EXPECT_EQ(random.nextBits(), after.nextBits()) << "the slices drew differently";
                }
            }
        }
    }
}

TEST(Expert, IsLevelThreeOfTheMoveSelectionAndHardOnTextsThatAreNoCodes) {
    std::vector<std::string> codes = lastTwo.cells;
    opponent::HandDict hands;
    opponent::PotentialDict potentials;
    const opponent::Table table = opponent::tableOf(codes, lastTwo.unseen);
    opponent::MoveSelection selection(table, hands, potentials);
    engine::Random random(1);
    const opponent::Choice choice = selection.chooseSpace("SK", 2, 1, opponent::expertDifficulty, random, 1);
    EXPECT_EQ(choice.cell, 23);
    EXPECT_EQ(choice.candidates, std::vector<std::int32_t>{23});
    ASSERT_EQ(choice.values.size(), 2u);
    EXPECT_GT(choice.values[0].second, choice.values[1].second);

    codes[0] = "X1";
    const opponent::Table odd = opponent::tableOf(codes, lastTwo.unseen);
    opponent::MoveSelection asHard(odd, hands, potentials);
    engine::Random same(1);
    engine::Random sameAgain(1);
    EXPECT_EQ(asHard.chooseSpace("SK", 2, 1, opponent::expertDifficulty, same).values,
              asHard.chooseSpace("SK", 2, 1, 2, sameAgain).values);
}

TEST(Hint, ExplainsAPlacementInTheWordsOfTheSummaries) {
    // Row 1 holds 5, 5, 4 and column 2 holds 6: a 6 on cell 1 makes a fifteen and a double run for row 1.
    const Board board(split("D5,-,H5,C4,-,-,S6,-,-,-,-,-,C2,-,-,-,-,-,-,-,-,-,-,-,-"));
    struct Case {
        const char* card;
        std::int32_t player;
        std::int32_t dealer;
        std::int32_t cell;
        const char* text;
    };
    const std::vector<Case> cases{
        {"H6", 1, 2, 1, "Row 1 +10: fifteens 4, runs of three 6; column 2 gives the opponent +2"},
        {"D4", 1, 2, 1, "Row 1 +2: pair 2; column 2 gives the opponent nothing"},
        {"S5", 1, 2, 1, "Row 1 +6: fifteen 2, three of a kind 6 less pair 2; column 2 gives the opponent nothing"},
        {"SK", 2, 2, 1, "Column 2 +0; row 1 gives the opponent +4"},
        {"D2", 1, 1, 8, "Row 2 +0; your crib +2; column 4 gives the opponent nothing"},
        {"D2", 2, 1, 8, "Column 4 +0; the crib gives the opponent +2; row 2 gives the opponent nothing"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(opponent::explainPlacement(board.view(c.card, c.player, c.dealer), c.cell), c.text) << c.card;
}

TEST(Hint, MarksTheExpertsCellAndPlacesNothing) {
    const ExpertView view = lastTwo.view("SK", 2, 1);
    engine::Random random(4);
    engine::Random replay = random;
    const opponent::Hint hint = opponent::hintFor(view, random);
    EXPECT_EQ(hint.cell, opponent::chooseExpertCell(view, opponent::maxExpertStrength, replay).cell);
    EXPECT_EQ(hint.cell, 23);
    EXPECT_EQ(hint.text, "Column 4 +8: fifteens 8; row 5 gives the opponent nothing");
    EXPECT_EQ(view.cells[23], opponent::noCard);
}

// On the game screen: the computer at level 3 reads the stored strength and plays a whole match, and the
// order of the stacks under the top cards never changes its choice.
TEST(Expert, PlaysAWholeMatchOnTheScreenBlindToTheStacksOrder) {
    test::TableOptions options;
    options.numPlayers = 1;
    options.difficulty = opponent::expertDifficulty;
    options.seed = 5;
    test::TableDriver table(options);
    table.app().prefs().setInt(menus::prefs::expertStrength, 1);
    table.startLocalMatch();
    match::Game& game = table.game();
    auto& computer = *game.node().getComponent<opponent::ComputerPlayer>();
    EXPECT_EQ(computer.difficulty, opponent::expertDifficulty);
    EXPECT_EQ(computer.expertStrength, 1);

    table.settle();
    const std::string card = game.player2CardList.back()->name();
    const engine::Random saved = *computer.random;
    const std::int32_t first = computer.getSpaceToPlay(game.boardSpaces, card, 2, game.dealer);
    std::reverse(game.potentialRemainingCards.begin(), game.potentialRemainingCards.end());
    std::reverse(game.player1CardList.begin(), game.player1CardList.end() - 1);
    std::reverse(game.player2CardList.begin(), game.player2CardList.end() - 1);
    *computer.random = saved;
    EXPECT_EQ(computer.getSpaceToPlay(game.boardSpaces, card, 2, game.dealer), first);

    for (int turn = 0; turn < 2000 && !game.gameOverTrigged; ++turn) {
        table.settle();
        if (table.isShown("ScoringSummary")) {
            if (game.gameOverTrigged) break;
            table.tapControl("NextRoundBtn");
            table.waitForDeal();
            continue;
        }
        ASSERT_EQ(game.currentPlayer, 1);
        table.tapCell(table.firstEmptyCell());
        table.confirm();
    }
    ASSERT_TRUE(game.gameOverTrigged);
    EXPECT_GT(match::scoreOf(game.player2Score), match::scoreOf(game.player1Score)) << "the expert beats the first empty cell";
    EXPECT_EQ(table.app().prefs().getInt(menus::prefs::withDifficulty(menus::prefs::singlePlayerTotalGames, 3)), 1);
}

}  // namespace

namespace {

// On the game screen: the hint is offered to the person to move before a card is dropped, rings the
// expert's cell without placing anything, goes when the board changes, and is counted in the summary.
TEST(HintOnTheScreen, AgainstTheComputerRingsACellAndCountsInTheSummary) {
    test::TableOptions options;
    options.numPlayers = 1;
    options.difficulty = 2;
    options.seed = 8;
    test::TableDriver table(options);
    table.startLocalMatch();
    match::Game& game = table.game();
    auto& hint = *game.node().getComponent<table::HintBtn>();
    table.settle();
    ASSERT_EQ(game.currentPlayer, 1);
    EXPECT_TRUE(table.isShown("HintBtn"));
    EXPECT_FALSE(table.isShown("HintText"));

    int cards = 0;
    for (int cell = 0; cell < 25; ++cell) cards += table.cardOn(cell) != nullptr ? 1 : 0;
    table.tapControl("HintBtn");
    table.waitForHint();
    ASSERT_GE(hint.hintedCell(), 0);
    EXPECT_EQ(table.cardOn(hint.hintedCell()), nullptr) << "a hint places nothing";
    int after = 0;
    for (int cell = 0; cell < 25; ++cell) after += table.cardOn(cell) != nullptr ? 1 : 0;
    EXPECT_EQ(after, cards);
    EXPECT_TRUE(table.isShown("HintMark"));
    EXPECT_TRUE(table.isShown("HintText"));
    EXPECT_TRUE(table.text("HintText").starts_with("Row ")) << table.text("HintText");
    EXPECT_EQ(hint.hintsUsed, 1);

    // Dropping the card hides the control (Confirm takes its place); the placement clears the hint.
    table.tapCell(hint.hintedCell());
    EXPECT_FALSE(table.isShown("HintBtn"));
    EXPECT_TRUE(table.isShown("ConfirmBtn"));
    table.confirm();
    table.settle();
    EXPECT_FALSE(table.isShown("HintMark"));
    EXPECT_FALSE(table.isShown("HintText"));

    table.playRoundToTheEnd();
    EXPECT_TRUE(table.isShown("HintsUsedText"));
    EXPECT_EQ(table.text("HintsUsedText"), "Hints used this match: 1");
}

TEST(HintOnTheScreen, InPassAndPlayForWhoeverIsToMove) {
    test::TableOptions options;
    options.numPlayers = 2;
    options.seed = 9;
    test::TableDriver table(options);
    table.startLocalMatch();
    match::Game& game = table.game();
    auto& hint = *game.node().getComponent<table::HintBtn>();
    for (int turn = 0; turn < 2; ++turn) {
        table.settle();
        const std::int32_t mover = game.currentPlayer;
        ASSERT_TRUE(table.isShown("HintBtn")) << "player " << mover;
        table.tapControl("HintBtn");
        table.waitForHint();
        const std::string text = table.text("HintText");
        EXPECT_TRUE(text.starts_with(mover == 1 ? "Row " : "Column ")) << text;
        table.tapCell(hint.hintedCell());
        table.confirm();
    }
    EXPECT_EQ(hint.hintsUsed, 2);
}

// [Thinking over frames] The expert at full strength thinks its move over several frames, none of them
// holding the whole choice, and plays the cell the whole choice from the same generator gives.
TEST(ExpertOnTheScreen, ThinksOverFramesAndPlaysTheCellOfTheWholeChoice) {
    test::TableOptions options;
    options.numPlayers = 1;
    options.difficulty = opponent::expertDifficulty;
    options.seed = 12;
    test::TableDriver table(options);
    table.startLocalMatch();
    match::Game& game = table.game();
    auto& computer = *game.node().getComponent<opponent::ComputerPlayer>();
    ASSERT_EQ(computer.expertStrength, opponent::maxExpertStrength);
    for (int turn = 0; turn < 3; ++turn) {
        SCOPED_TRACE("turn " + std::to_string(turn));
        table.settle();
        ASSERT_EQ(game.currentPlayer, 1);
        table.tapCell(table.firstEmptyCell());
        engine::Random replay = *computer.random;
        table.confirm();
        ASSERT_EQ(game.currentPlayer, 2);
        engine::Node* card = game.player2CardList.back();
        std::array<const std::string*, 25> cells{};
        for (int cell = 0; cell < 25; ++cell)
            if (const engine::Node* on = table.cardOn(cell)) cells[static_cast<std::size_t>(cell)] = &on->name();
        const std::optional<ExpertView> view =
            ExpertView::of(cells, card->name(), &game.potentialRemainingCards, 2, game.dealer);
        ASSERT_TRUE(view);
        const std::int32_t expected = opponent::chooseExpertCell(*view, opponent::maxExpertStrength, replay).cell;

        int frames = 0;
        while (game.computerThinking()) {
            EXPECT_FALSE(game.cardInMotion());
            table.frame();
            ++frames;
        }
        EXPECT_GE(frames, 2) << "the move was thought within one frame";
        table.settle();
        std::int32_t played = -1;
        for (int cell = 0; cell < 25; ++cell)
            if (table.cardOn(cell) == card) played = cell;
        EXPECT_EQ(played, expected) << "the spread choice differs from the whole one";
    }
}

// [Thinking over frames] The table moving on while the hint is thought: a second press is the same hint,
// and an answer for a board that has changed since it was asked is never shown.
TEST(HintOnTheScreen, AnAnswerForATableThatMovedOnIsDropped) {
    test::TableOptions options;
    options.numPlayers = 1;
    options.difficulty = 2;
    options.seed = 8;
    test::TableDriver table(options);
    table.startLocalMatch();
    match::Game& game = table.game();
    auto& hint = *game.node().getComponent<table::HintBtn>();
    table.settle();
    ASSERT_EQ(game.currentPlayer, 1);

    table.tapControl("HintBtn");
    ASSERT_TRUE(hint.thinking());
    table.tapControl("HintBtn");
    table.waitForHint();
    EXPECT_EQ(hint.hintsUsed, 1) << "a press while the hint is thought counted twice";
    ASSERT_GE(hint.hintedCell(), 0);

    // A card dropped while the next hint is thought: its answer, for the board before, never shows.
    table.tapControl("HintBtn");
    ASSERT_TRUE(hint.thinking());
    table.tapCell(table.firstEmptyCell());
    table.waitForHint();
    EXPECT_EQ(hint.hintedCell(), -1);
    EXPECT_FALSE(table.isShown("HintMark"));
    EXPECT_FALSE(table.isShown("HintText"));
    EXPECT_EQ(hint.hintsUsed, 1);

    // Taken back, the board is as it was, and a new hint is thought afresh.
    table.undo();
    table.tapControl("HintBtn");
    table.waitForHint();
    EXPECT_GE(hint.hintedCell(), 0);
    EXPECT_EQ(hint.hintsUsed, 2);
}

// [Thinking over frames] A restart or the way to the main menu while the expert or the hint thinks ends
// the thought with the screen: the new match starts whole, with no card of the old one's choice.
TEST(ExpertOnTheScreen, ARestartOrLeavingWhileItThinksEndsTheThought) {
    for (const char* way : {"RestartButton", "MainMenuButton"}) {
        for (const bool hintToo : {false, true}) {
            SCOPED_TRACE(std::string(way) + (hintToo ? ", the hint thinking" : ", the expert thinking"));
            test::TableOptions options;
            options.numPlayers = 1;
            options.difficulty = opponent::expertDifficulty;
            options.seed = 3;
            test::TableDriver table(options);
            table.startLocalMatch();
            table.settle();
            ASSERT_EQ(table.game().currentPlayer, 1);
            if (hintToo) {
                table.tapControl("HintBtn");
                ASSERT_TRUE(table.game().node().getComponent<table::HintBtn>()->thinking());
            } else {
                table.tapCell(table.firstEmptyCell());
                table.confirm();
                ASSERT_TRUE(table.game().computerThinking());
            }
            table.tapControl("MenuButton");
            table.tapControl(way);
            for (int frame = 0; frame < 20; ++frame) table.frame();
            if (std::string(way) == "MainMenuButton") {
                EXPECT_EQ(table.app().activeScreenName(), screens::menuScreen);
                continue;
            }
            table.waitForDeal();
            table.settle();
            match::Game& game = table.game();
            EXPECT_EQ(game.roundNumber, 1);
            int onBoard = 0;
            for (int cell = 0; cell < 25; ++cell) onBoard += table.cardOn(cell) != nullptr ? 1 : 0;
            EXPECT_EQ(onBoard + static_cast<int>(game.player1CardList.size() + game.player2CardList.size()), 25);
            EXPECT_LE(onBoard, 2);
            EXPECT_EQ(game.currentPlayer, 1);
            EXPECT_EQ(game.node().getComponent<table::HintBtn>()->hintsUsed, 0);
        }
    }
}

}  // namespace
