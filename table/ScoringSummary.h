#pragma once
// ScoringSummary: the round summary panel. Each time it is shown it asks the match controller whether
// the game is over; at the end it names the winner and offers a new game instead of the next round.
// Closing a hand summary shows it again, so the round's scores, the winner and New Game are never lost.

#include "engine/Component.h"

namespace engine {
class Node;
class TextLabel;
}  // namespace engine

namespace table {

class ScoringSummary final : public engine::Behaviour<ScoringSummary> {
public:
    engine::TextLabel* winnerText = nullptr;
    engine::TextLabel* player1Text = nullptr;
    engine::TextLabel* player2Text = nullptr;
    engine::Node* nextRoundBtn = nullptr;
    engine::Node* newGameBtn = nullptr;
    engine::Node* handSummaryButtons = nullptr;

protected:
    void onEnable() override;
};

}  // namespace table
