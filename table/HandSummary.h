/*
 * The panel is filled from outside: a HandClick calls the setters and then activates the node. The
 * setters for the neighbours also keep the names that the step buttons later hand back to a
 * HandClick, so one panel serves hand after hand.
 */
#pragma once
// HandSummary: the breakdown of one hand's points by kind of combination, with steps to the
// neighbouring row or column. Closing it brings back the round summary (and the hand labels).

#include <optional>
#include <string>

#include "cards/Scoring.h"
#include "engine/Component.h"

namespace engine {
class Node;
class TextLabel;
}  // namespace engine
namespace match {
class Game;
}

namespace table {

class HandClick;

class HandSummary final : public engine::Behaviour<HandSummary> {
public:
    match::Game* game = nullptr;
    // Looked up again on each step; null when no HandClick is active.
    HandClick* handClick = nullptr;
    engine::Node* scoringSummary = nullptr;  // shown again on Close()
    engine::Node* nextButton = nullptr;
    engine::Node* prevButton = nullptr;
    engine::Node* handSummaryTitle = nullptr;
    // Turned on whenever the panel hides, on a step as well as on Close().
    engine::Node* handSummaryButtons = nullptr;
    // The labels down to flush show counts, or YES and NO for the flush; the ones from pairsScore
    // show points.
    engine::TextLabel* numberOfPairs = nullptr;
    engine::TextLabel* numberOfTriplets = nullptr;
    engine::TextLabel* numberOfQuadruplets = nullptr;
    engine::TextLabel* numberOfRunsOfThree = nullptr;
    engine::TextLabel* numberOfRunsOfFour = nullptr;
    engine::TextLabel* numberOfRunsOfFive = nullptr;
    engine::TextLabel* numberOfFifteens = nullptr;
    engine::TextLabel* flush = nullptr;
    engine::TextLabel* pairsScore = nullptr;
    engine::TextLabel* tripletsScore = nullptr;
    engine::TextLabel* quadrupletsScore = nullptr;
    engine::TextLabel* runsOfThreeScore = nullptr;
    engine::TextLabel* runsOfFourScore = nullptr;
    engine::TextLabel* runsOfFiveScore = nullptr;
    engine::TextLabel* fifteensScore = nullptr;
    engine::TextLabel* flushScore = nullptr;
    engine::TextLabel* total = nullptr;
    // Empty when there is no neighbour on that side, as for the crib; the matching button is then
    // inactive.
    std::optional<std::string> nextHand;
    std::optional<std::string> prevHand;

    void SetHand(const cards::Scoring::HandScore& handScore);
    void SetName(const std::string& name);
    void SetNext(const std::optional<std::string>& next);
    void SetPrev(const std::optional<std::string>& previous);
    void OnNextClick();
    void OnPrevClick();
    void Close();

protected:
    void onStart() override;

private:
    void hidePanel();
    // Hides the panel first, then opens the named hand; with no name the panel just stays hidden.
    void stepTo(const std::optional<std::string>& hand);
};

}  // namespace table
