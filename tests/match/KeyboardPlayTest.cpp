// Keyboard play on the game screen: the cursor over the empty cells, placing, moving, confirming and
// undoing a card, the in-game menu and the summaries, all through the keys the window hands over.

#include <gtest/gtest.h>

#include "TableDriver.h"
#include "engine/Button.h"
#include "table/HintBtn.h"
#include "table/KeyboardPlay.h"

namespace {

using engine::Key;
using test::TableDriver;

struct KeyboardTest : ::testing::Test {
    KeyboardTest() { table.startLocalMatch(); }
    table::KeyboardPlay& keys() { return *table.app().findFirstActive<table::KeyboardPlay>(); }
    std::optional<std::int32_t> cursor() { return keys().cursorCell(); }
    std::string focused() {
        const engine::Button* control = keys().focusedControl();
        return control != nullptr && table.isShown("FocusRing") ? control->node().name() : "";
    }
    TableDriver table;
};

// [Table] The cursor appears with the first key, on the empty cell nearest the centre, and keeps to the
// empty cells; Enter places the card there, the arrows move it, Backspace takes it back, and Enter twice
// places and confirms.
TEST_F(KeyboardTest, TheCursorPlacesMovesUndoesAndConfirms) {
    match::Game& game = table.game();
    EXPECT_FALSE(table.isShown("KeyboardCursor")) << "no cursor before the keyboard is used";
    table.press(Key::up);
    // From the nearest empty cell to the centre (7, above it), up goes to cell 2.
    EXPECT_EQ(cursor(), 2);
    EXPECT_TRUE(table.isShown("KeyboardCursor"));
    table.press(Key::down);
    EXPECT_EQ(cursor(), 7);
    table.press(Key::down);
    EXPECT_EQ(cursor(), 17) << "the occupied centre is passed over";

    const int mover = game.currentPlayer;
    engine::Node* card = game.stackOf(mover).back();
    table.press(Key::enter);
    EXPECT_EQ(table.cardOn(17), card);
    EXPECT_TRUE(table.isShown("ConfirmBtn"));
    table.press(Key::left);
    EXPECT_EQ(table.cardOn(16), card) << "the dropped card goes with the cursor";
    EXPECT_EQ(table.cardOn(17), nullptr);
    EXPECT_EQ(cursor(), 16);

    table.press(Key::backspace);
    EXPECT_EQ(table.cardOn(16), nullptr);
    EXPECT_EQ(game.stackOf(mover).back(), card);
    EXPECT_FALSE(table.isShown("ConfirmBtn"));

    table.press(Key::space);
    table.press(Key::space);
    EXPECT_EQ(table.cardOn(16), card);
    EXPECT_FALSE(table.isShown("ConfirmBtn"));
    EXPECT_NE(game.currentPlayer, mover) << "confirmed: the turn passed";
    EXPECT_EQ(cursor(), 16 - 5) << "the cursor leaves the filled cell for the nearest empty one";

    // A pointer press hides the cursor until the next key.
    table.tapCell(0);
    EXPECT_FALSE(table.isShown("KeyboardCursor"));
}

// [Menu] Escape opens and closes the in-game menu; Tab and Shift+Tab move the ring between its controls,
// starting on Resume, and Enter presses the focused one. The table takes no keys while it is open.
TEST_F(KeyboardTest, EscapeAndTabDriveTheInGameMenu) {
    table.press(Key::escape);
    ASSERT_TRUE(table.isShown("MenuButtons"));
    EXPECT_EQ(focused(), "ResumeButton");
    table.press(Key::tab);
    EXPECT_EQ(focused(), "RestartButton");
    table.press(Key::tab);
    table.press(Key::tab);
    EXPECT_EQ(focused(), "QuitButton");
    table.press(Key::tab);
    EXPECT_EQ(focused(), "ResumeButton") << "Tab goes round";
    table.press(Key::tab, true);
    EXPECT_EQ(focused(), "QuitButton");
    table.press(Key::up);
    EXPECT_EQ(focused(), "MainMenuButton");

    table.press(Key::enter);
    EXPECT_FALSE(table.isShown("InGameMenuPanel"));
    table.frame();
    table.frame();
    EXPECT_EQ(table.app().activeScreenName(), "MainMenu") << "Enter pressed Main Menu";
}

TEST_F(KeyboardTest, EscapeClosesTheMenuAndTheTableTakesNoKeysMeanwhile) {
    table.press(Key::escape);
    ASSERT_TRUE(table.isShown("InGameMenuPanel"));
    const int mover = table.game().currentPlayer;
    const std::size_t stack = table.game().stackOf(mover).size();
    table.press(Key::down);
    table.press(Key::backspace);
    EXPECT_EQ(table.game().stackOf(mover).size(), stack);
    table.press(Key::escape);
    EXPECT_FALSE(table.isShown("InGameMenuPanel"));
    EXPECT_FALSE(table.isShown("FocusRing"));
    table.press(Key::enter);
    EXPECT_EQ(table.game().stackOf(mover).size(), stack - 1) << "back at the table, Enter places";
}

// [Summaries] Enter on the round summary starts the next round; Tab reaches the hand labels; Enter opens
// one; Escape closes it and the round summary is back.
TEST_F(KeyboardTest, TheSummariesByKeyboard) {
    table.playRoundToTheEnd();
    ASSERT_TRUE(table.isShown("ScoringSummary"));
    table.press(Key::tab);
    EXPECT_EQ(focused(), "NextRoundBtn");
    table.press(Key::tab);
    EXPECT_EQ(focused(), "Row0");
    table.press(Key::enter);
    ASSERT_TRUE(table.isShown("HandSummary"));
    EXPECT_EQ(focused(), "NextButton");
    table.press(Key::enter);
    EXPECT_EQ(table.text("HandSummaryTitle"), "Hand Summary - Row 2");
    table.press(Key::escape);
    EXPECT_FALSE(table.isShown("HandSummary"));
    EXPECT_TRUE(table.isShown("ScoringSummary"));

    table.press(Key::escape);
    EXPECT_TRUE(table.isShown("InGameMenuPanel")) << "from the round summary Escape opens the menu";
    table.press(Key::escape);
    const int round = table.game().roundNumber;
    table.press(Key::enter);
    EXPECT_EQ(focused(), "") << "the ring is not on a control of the table";
    EXPECT_EQ(table.game().roundNumber, round + 1);
    table.waitForDeal();
    EXPECT_FALSE(table.isShown("ScoringSummary"));
}

// [Game over] Enter on the last summary is New Game, and the new match starts afresh.
TEST_F(KeyboardTest, EnterOnTheLastSummaryStartsANewGame) {
    table.finishRoundWithTotals(125, 118);
    ASSERT_TRUE(table.isShown("NewGameBtn"));
    table.press(Key::tab);
    EXPECT_EQ(focused(), "NewGameBtn");
    table.press(Key::enter);
    table.frame();
    table.frame();
    table.waitForDeal();
    EXPECT_EQ(table.game().roundNumber, 1);
    EXPECT_EQ(table.text("Player1Score"), "0");
}

}  // namespace

namespace {

// [Hint] H asks for the hint where the Hint button is offered, and the cursor goes to the ringed cell, so
// Enter takes the advice.
TEST_F(KeyboardTest, HAsksForTheHintAndEnterPlacesTheCardWhereItPoints) {
    auto* hint = table.app().findFirstActive<table::HintBtn>();
    ASSERT_NE(hint, nullptr);
    ASSERT_TRUE(hint->offered());
    table.press(Key::hint);
    table.waitForHint();
    const std::int32_t hinted = hint->hintedCell();
    ASSERT_GE(hinted, 0);
    EXPECT_EQ(hint->hintsUsed, 1);
    EXPECT_EQ(cursor(), hinted);
    table.press(Key::enter);
    EXPECT_TRUE(table.game().placementOpen());
    EXPECT_EQ(table.game().cardOnCell(hinted), table.game().lastPlayedCard);
}

// [Hint] The Hint button moves the cursor to the ringed cell as H does, wherever the arrows had left it,
// so that Enter plays the advice and not the cell the hidden cursor was on.
TEST_F(KeyboardTest, AfterTheHintButtonEnterPlacesTheCardOnTheRingedCell) {
    auto* hint = table.app().findFirstActive<table::HintBtn>();
    ASSERT_NE(hint, nullptr);
    std::int32_t hinted = -1;
    for (const Key away : {Key::up, Key::left, Key::down, Key::right}) {
        table.press(away);
        table.tapControl("HintBtn");
        table.waitForHint();
        hinted = hint->hintedCell();
        ASSERT_GE(hinted, 0);
        EXPECT_EQ(cursor(), hinted) << "after the Hint button, the cursor stayed where the arrow had put it";
    }
    EXPECT_EQ(hint->hintsUsed, 4);
    table.press(Key::enter);
    EXPECT_TRUE(table.game().placementOpen());
    EXPECT_EQ(table.game().cardOnCell(hinted), table.game().lastPlayedCard);
}

}  // namespace
