// The cues around a turn and a round: the way back from a hand summary, the names shown when none was
// typed, whose turn it is and where its controls stand, the line highlights between rounds, and the mark
// of the last card placed.

#include <gtest/gtest.h>

#include "TableDriver.h"
#include "engine/Picture.h"
#include "engine/TextLabel.h"
#include "match/BoardSpace.h"
#include "table/TurnCue.h"

namespace {

using test::TableDriver;
using test::TableOptions;

TableOptions againstTheComputer() {
    TableOptions options;
    options.numPlayers = 1;
    return options;
}

float bandOf(TableDriver& table, const std::string& node) {
    return table.app().findNode(node, true)->worldPosition().y;
}

// [Summaries] Closing a hand summary brings back the round summary; at the end of the game that is the
// winner's line and New Game, however often a hand is opened and closed.
TEST(TableCues, ClosingAHandSummaryLeadsBackToTheRoundSummary) {
    TableDriver table;
    table.startLocalMatch();
    table.finishRoundWithTotals(125, 118);
    ASSERT_TRUE(table.isShown("WinnerText"));
    const std::string roundScore = table.text("Player1RoundScore");
    for (const char* hand : {"Row0", "Column3", "Crib"}) {
        SCOPED_TRACE(hand);
        table.tapControl(hand);
        ASSERT_TRUE(table.isShown("HandSummary"));
        EXPECT_FALSE(table.isShown("WinnerText"));
        if (std::string(hand) != "Crib") {
            // Stepping goes straight from hand to hand.
            table.tapControl(std::string(hand) == "Row0" ? "NextButton" : "PrevButton");
            EXPECT_FALSE(table.isShown("ScoringSummary"));
        }
        table.tapControl("CloseButton");
        EXPECT_FALSE(table.isShown("HandSummary"));
        EXPECT_TRUE(table.isShown("ScoringSummary"));
        EXPECT_TRUE(table.isShown("HandSummaryButtons"));
        EXPECT_TRUE(table.isShown("NewGameBtn"));
        EXPECT_FALSE(table.isShown("NextRoundBtn"));
        EXPECT_EQ(table.text("WinnerText"), "Ada wins!");
        EXPECT_EQ(table.text("Player1RoundScore"), roundScore);
    }
    EXPECT_EQ(table.app().prefs().getInt("totalGameCount"), 1) << "the end of the game is recorded once";
}

// [Names] A seat without a name plays as "Player 1" or "Player 2", up to the winner's line.
TEST(TableCues, AnEmptyNameShowsTheSeatsDefaultName) {
    struct Case {
        std::string name1, name2;
        int total1, total2;
        const char* winner;
    };
    for (const Case& c : {Case{"", "Bea", 125, 118, "Player 1 wins!"}, Case{"Ada", "   ", 100, 130, "Player 2 wins!"}}) {
        TableOptions options;
        options.player1Name = c.name1;
        options.player2Name = c.name2;
        TableDriver table(options);
        table.startLocalMatch();
        EXPECT_EQ(table.text("Player1Name"), c.name1.empty() ? "Player 1" : c.name1);
        EXPECT_EQ(table.text("Player2Name"), c.name1.empty() ? c.name2 : "Player 2");
        table.finishRoundWithTotals(c.total1, c.total2);
        EXPECT_EQ(table.text("WinnerText"), c.winner);
    }
}

// [Turn cue] Two people on one device: the name of the player to move, in that player's band, with the
// confirm and undo controls beside it. Nothing is cued between rounds.
TEST(TableCues, PassAndPlayCuesTheMoverByNameAndBringsTheControlsToThem) {
    TableDriver table;
    table.startLocalMatch();
    match::Game& game = table.game();
    const float middle = bandOf(table, "GameBoard");
    for (int turn = 0; turn < 2; ++turn) {
        const int mover = game.currentPlayer;
        const std::string own = "Player" + std::to_string(mover) + "TurnCue";
        const std::string other = "Player" + std::to_string(3 - mover) + "TurnCue";
        SCOPED_TRACE("player " + std::to_string(mover));
        ASSERT_TRUE(table.isShown(own));
        EXPECT_FALSE(table.isShown(other));
        EXPECT_EQ(table.text(own), (mover == 1 ? "Ada" : "Bea") + std::string("'s turn"));
        table.tapCell(table.firstEmptyCell());
        ASSERT_TRUE(table.isShown("ConfirmBtn"));
        // Player 1 sits below the board, player 2 above it.
        const bool above = bandOf(table, "ConfirmBtn") > middle;
        EXPECT_EQ(above, mover == 2);
        EXPECT_EQ(bandOf(table, "UndoBtn") > middle, mover == 2);
        EXPECT_EQ(bandOf(table, own) > middle, mover == 2);
        table.confirm();
    }
    table.playRoundToTheEnd();
    EXPECT_FALSE(table.isShown("Player1TurnCue"));
    EXPECT_FALSE(table.isShown("Player2TurnCue"));
}

// [Turn cue] Against the computer: "Your turn" for the person, the computer by name.
TEST(TableCues, AgainstTheComputerThePersonIsToldItIsTheirTurn) {
    TableDriver table(againstTheComputer());
    table.startLocalMatchAgainstStandIn();
    table.settle();
    ASSERT_EQ(table.game().currentPlayer, 1);
    EXPECT_EQ(table.text("Player1TurnCue"), "Your turn");
    const auto* cue = table.app().findFirstActive<table::TurnCue>();
    EXPECT_EQ(cue->cueFor(2), "Computer's turn");
}

// [Line highlights] On during the round for the mover's lines, off once the round is over.
TEST(TableCues, TheLineHighlightsGoOffWhenTheRoundIsOver) {
    TableDriver table;
    table.startLocalMatch();
    const auto lit = [&](const std::string& name) {
        return table.app().findNode(name)->getComponent<engine::Picture>()->tint.a > 0;
    };
    const std::string mover = table.game().currentPlayer == 1 ? "H" : "V";
    EXPECT_TRUE(lit(mover + "0"));
    table.playRoundToTheEnd();
    table.frame();
    for (int line = 0; line < 5; ++line) {
        EXPECT_FALSE(lit("H" + std::to_string(line))) << line;
        EXPECT_FALSE(lit("V" + std::to_string(line))) << line;
    }
}

// [Last card] The computer's card is ringed where it landed; a card dropped and not yet confirmed leaves
// the ring there; the next confirmation moves it; the ring goes with the round.
TEST(TableCues, TheLastConfirmedCardIsRinged) {
    TableDriver table(againstTheComputer());
    table.startLocalMatchAgainstStandIn();
    table.settle();
    const auto ringed = [&]() -> int {
        const engine::Node* ring = table.app().findNode("LastCardMark");
        if (ring == nullptr) return -1;
        for (int cell = 0; cell < 25; ++cell) {
            const engine::Vec3 at = table.game().boardSpaces[static_cast<std::size_t>(cell)]->worldPosition();
            if (std::abs(at.x - ring->worldPosition().x) < 1e-4f && std::abs(at.y - ring->worldPosition().y) < 1e-4f)
                return cell;
        }
        return -2;
    };
    match::Game& game = table.game();
    if (game.dealer == 1) {
        // The computer placed the round's first card: the first empty cell.
        EXPECT_EQ(ringed(), 0);
    } else {
        EXPECT_EQ(ringed(), -1) << "nothing is placed yet";
    }
    const int mine = table.firstEmptyCell();
    table.tapCell(mine);
    const int before = ringed();
    EXPECT_NE(before, mine) << "a dropped card is not yet the last placed";
    table.confirm();
    table.settle();
    // The stand-in answered in the first empty cell, and its card is now the last placed.
    const engine::Node* computers = game.lastPlayedCard;
    ASSERT_NE(computers, nullptr);
    EXPECT_EQ(ringed(), *game.cellNumberOf(computers->parent()));
    EXPECT_NE(ringed(), mine);
    table.playRoundToTheEnd();
    table.frame();
    EXPECT_EQ(ringed(), -1) << "the ring goes with the round";
}

}  // namespace
