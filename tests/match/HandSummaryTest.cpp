/*
 * Checks the panel that shows one scored hand after a round. The fixture plays a local round to
 * its end, so both tests start with a filled board. One test taps through rows, columns and the
 * crib, comparing titles, step buttons and cards with the board; the other feeds in a made-up
 * score and reads the breakdown.
 */
#include <gtest/gtest.h>

#include "TableDriver.h"
#include "cards/Scoring.h"
#include "engine/Picture.h"
#include "engine/TextLabel.h"
#include "table/HandSummary.h"

namespace {

using test::TableDriver;

struct SummaryTest : ::testing::Test {
    SummaryTest() {
        table.startLocalMatch();
        // The tests call name() on cards from the board, so the cells they read must be filled
        // first.
        table.playRoundToTheEnd();
    }
    std::string title() { return table.app().findNode("HandSummaryTitle")->getComponent<engine::TextLabel>()->text; }
    // Returns the picture's name, which is "card:" plus the card's own name, so it can be compared
    // with the board.
    std::string shownCard(int i) {
        engine::Node* card = table.app().findNode("HandSummary")->findChild("Card" + std::to_string(i));
        return table.app().pictures().name(card->getComponent<engine::Picture>()->picture);
    }
    TableDriver table;
};

// [Hand summary] Rows step to rows without wrapping; the crib stands alone.
TEST_F(SummaryTest, TitlesStepsAndCardsOfTheHands) {
    table.tapControl("Row0");
    ASSERT_TRUE(table.isShown("HandSummary"));
    EXPECT_FALSE(table.isShown("ScoringSummary"));
    EXPECT_FALSE(table.isShown("HandSummaryButtons"));
    EXPECT_EQ(title(), "Hand Summary - Row 1");
    EXPECT_TRUE(table.isShown("NextButton"));
    EXPECT_FALSE(table.isShown("PrevButton"));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(shownCard(i), "card:" + table.cardOn(i)->name());

    for (int step = 0; step < 4; ++step) table.tapControl("NextButton");
    EXPECT_EQ(title(), "Hand Summary - Row 5");
    EXPECT_FALSE(table.isShown("NextButton"));
    EXPECT_TRUE(table.isShown("PrevButton"));

    table.tapControl("CloseButton");
    EXPECT_FALSE(table.isShown("HandSummary"));
    EXPECT_TRUE(table.isShown("HandSummaryButtons"));
    EXPECT_TRUE(table.isShown("ScoringSummary")) << "closing brings the round summary back";
    EXPECT_TRUE(table.isShown("NextRoundBtn"));

    // Control names count from 0 and titles from 1: Column2 opens as Column 3.
    table.tapControl("Column2");
    table.tapControl("NextButton");
    EXPECT_EQ(title(), "Hand Summary - Column 4");
    table.tapControl("PrevButton");
    EXPECT_EQ(title(), "Hand Summary - Column 3");
    EXPECT_EQ(shownCard(0), "card:" + table.cardOn(2)->name());
    // A column's cells lie five apart, here 2, 7, 12, 17, 22; the two ends are checked.
    EXPECT_EQ(shownCard(4), "card:" + table.cardOn(22)->name());
    table.tapControl("CloseButton");

    table.tapControl("Crib");
    EXPECT_EQ(title(), "Hand Summary - Crib");
    EXPECT_FALSE(table.isShown("NextButton"));
    EXPECT_FALSE(table.isShown("PrevButton"));
    // The crib is the diagonal from the end of the first row to the start of the last.
    const int cribCells[] = {4, 8, 12, 16, 20};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(shownCard(i), "card:" + table.cardOn(cribCells[i])->name());
    std::vector<std::string> crib;
    for (const int cell : cribCells) crib.push_back(table.cardOn(cell)->name());
    // Scored afresh from the board's cards, so the check holds for whatever was dealt.
    EXPECT_EQ(table.text("Total"), std::to_string(cards::Scoring::calculateHand(crib).getTotalScore()));
}

// [Hand summary] Each kind of combination shows its count and its points.
TEST_F(SummaryTest, TheBreakdownShowsCountsAndPoints) {
    cards::Scoring::HandScore score;
    score.pairs = 2;
    score.fifteens = 3;
    table.app().findAll<table::HandSummary>(true).front()->SetHand(score);
    EXPECT_EQ(table.text("PairsCount"), "2");
    EXPECT_EQ(table.text("PairsPoints"), "4");
    EXPECT_EQ(table.text("FifteensCount"), "3");
    EXPECT_EQ(table.text("FifteensPoints"), "6");
    EXPECT_EQ(table.text("FlushCount"), "NO");
    EXPECT_EQ(table.text("FlushPoints"), "0");
    // Two pairs give 4 and three fifteens 6; the fields left unset add nothing.
    EXPECT_EQ(table.text("Total"), "10");
}

}  // namespace
