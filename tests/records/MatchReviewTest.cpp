// [Review] The expert's verdicts on a recorded match: the same however the work is sliced and however
// often it is made, nothing given away by the expert's own cell, and the marks at the thresholds.

#include <gtest/gtest.h>

#include "matches/MatchSimulation.h"
#include "opponent/Expert.h"
#include "records/MatchRecordJson.h"
#include "records/MatchShelf.h"
#include "review/MatchReview.h"
#include "tests/support/SimulatedRecord.h"

namespace {

// The first placements of a simulated match between a normal player and the expert.
records::MatchRecord openingOfAMatch(std::size_t placements) {
    const auto folder = std::filesystem::temp_directory_path() / ("pellandry-review-" + std::to_string(::getpid()));
    matches::MatchSettings settings;
    settings.player1Difficulty = 1;
    settings.player2Difficulty = 3;
    settings.expertStrength = 1;
    settings.seed = 4;
    return test::openingOf(*records::decodeMatchRecord(test::simulatedRecordText(settings, folder)).record, placements);
}

TEST(MatchReview, VerdictsAreTheSameHoweverTheWorkIsSliced) {
    const records::MatchRecord record = openingOfAMatch(6);
    const records::MatchRecord atOnce = review::reviewMatch(record);
    review::MatchReview sliced(record);
    int frames = 0;
    while (!sliced.step(opponent::expertStepsPerFrame / 4)) {
        ++frames;
        EXPECT_LT(sliced.progress(), 1.0);
    }
    EXPECT_GT(frames, 6) << "each placement's search takes several slices";
    EXPECT_TRUE(sliced.record().reviewed);
    EXPECT_EQ(records::encodeMatchRecord(sliced.record()), records::encodeMatchRecord(atOnce));

    for (const records::PlacementRecord& placement : atOnce.rounds[0].placements) {
        ASSERT_TRUE(placement.verdict);
        if (placement.verdict->bestCell == placement.cell) {
            EXPECT_EQ(placement.verdict->cost, 0);
        }
        EXPECT_EQ(placement.verdict->mark, review::markFor(placement.verdict->cost));
    }
    // A reviewed record is not reviewed again: its verdicts stand as kept.
    review::MatchReview again(atOnce);
    EXPECT_TRUE(again.done());
    EXPECT_EQ(review::summaryOf(atOnce).player1.placements + review::summaryOf(atOnce).player2.placements, 6);
}

TEST(MatchReview, MarksFollowTheThresholds) {
    struct Case {
        double cost;
        records::Mark mark;
    };
    const std::vector<Case> cases{{0, records::Mark::good},
                                  {review::thresholds.inaccuracy - 0.01, records::Mark::good},
                                  {review::thresholds.inaccuracy, records::Mark::inaccuracy},
                                  {review::thresholds.mistake, records::Mark::mistake},
                                  {review::thresholds.blunder, records::Mark::blunder},
                                  {50, records::Mark::blunder}};
    for (const Case& c : cases) EXPECT_EQ(review::markFor(c.cost), c.mark) << c.cost;
}

}  // namespace
