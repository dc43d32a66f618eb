/*
 * Writes a finished score into the panel's labels and moves between hands. The panel computes no
 * hand itself: a step hides it and passes the stored neighbour's name to a HandClick, which scores
 * that hand, calls the setters here and shows the panel again. Closing takes the other way out,
 * back to the round summary.
 */
#include "table/HandSummary.h"

#include "engine/App.h"
#include "engine/TextLabel.h"
#include "match/Game.h"
#include "table/HandClick.h"

namespace table {

namespace {
// A label that is not set is skipped, so a panel may leave out some of the rows.
void write(engine::TextLabel* label, const std::string& text) {
    if (label != nullptr) label->text = text;
}
void write(engine::TextLabel* label, int number) { write(label, std::to_string(number)); }
}  // namespace

void HandSummary::onStart() { game = app().findFirstActive<match::Game>(); }

void HandSummary::SetHand(const cards::Scoring::HandScore& score) {
    write(numberOfPairs, score.pairs);
    write(numberOfTriplets, score.triplets);
    write(numberOfQuadruplets, score.quadruplets);
    write(numberOfRunsOfThree, score.runsOfThree);
    write(numberOfRunsOfFour, score.runsOfFour);
    write(numberOfRunsOfFive, score.runsOfFive);
    write(numberOfFifteens, score.fifteens);
    write(flush, score.flush ? "YES" : "NO");
    // Each row shows count times value: two pairs and one triplet give 4 and 6.
    write(pairsScore, 2 * score.pairs);
    write(tripletsScore, 6 * score.triplets);
    write(quadrupletsScore, 12 * score.quadruplets);
    write(runsOfThreeScore, 3 * score.runsOfThree);
    write(runsOfFourScore, 4 * score.runsOfFour);
    write(runsOfFiveScore, 5 * score.runsOfFive);
    write(fifteensScore, 2 * score.fifteens);
    write(flushScore, score.flush ? "5" : "0");
    // The total is the score's own, not a sum of the rows above.
    write(total, score.getTotalScore());
}

void HandSummary::SetName(const std::string& name) {
    if (handSummaryTitle == nullptr) return;
    if (auto* label = handSummaryTitle->getComponent<engine::TextLabel>()) label->text = "Hand Summary - " + name;
}

void HandSummary::SetNext(const std::optional<std::string>& next) {
    // The button and the stored name change together, so a visible button has a hand to go to.
    if (nextButton != nullptr) nextButton->setActive(next.has_value());
    nextHand = next;
}

void HandSummary::SetPrev(const std::optional<std::string>& previous) {
    if (prevButton != nullptr) prevButton->setActive(previous.has_value());
    prevHand = previous;
}

void HandSummary::Close() {
    hidePanel();
    // Back to the round summary: its scores, and at the end the winner and New Game, are the way on.
    engine::setActiveIfPresent(scoringSummary, true);
}

void HandSummary::hidePanel() {
    node().setActive(false);
    if (handSummaryButtons != nullptr) handSummaryButtons->setActive(true);
}

void HandSummary::OnNextClick() { stepTo(nextHand); }
void HandSummary::OnPrevClick() { stepTo(prevHand); }

void HandSummary::stepTo(const std::optional<std::string>& hand) {
    // The argument refers to nextHand or prevHand, which SetNext() and SetPrev() reassign while
    // the new hand is being opened.
    const std::optional<std::string> target = hand;  // hidePanel() may not touch it, but keep our own copy
    // Straight to the neighbouring hand: the round summary stays hidden on the way.
    hidePanel();
    // Any active HandClick will do, because the hand goes in by name. The search comes after
    // hidePanel(), which turns handSummaryButtons on.
    handClick = app().findFirstActive<HandClick>();
    if (handClick != nullptr && target) handClick->OnButtonPress(*target);
}

}  // namespace table
