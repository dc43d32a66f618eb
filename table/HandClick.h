#pragma once
// HandClick: a hand label of the round summary (a row, a column or the crib). It shows the hand's points
// whenever it is shown, and opens the hand summary for a hand when pressed.

#include <array>
#include <string>

#include "engine/Component.h"

namespace engine {
class Node;
}
namespace match {
class Game;
}

namespace table {

class HandSummary;

class HandClick final : public engine::Behaviour<HandClick> {
public:
    match::Game* game = nullptr;
    HandSummary* handSummaryScript = nullptr;
    engine::Node* scoringSummary = nullptr;
    engine::Node* handSummary = nullptr;
    std::array<engine::Node*, 5> cards{};  // the hand summary's five card pictures

    void OnButtonPress(const std::string& handName);

protected:
    void onStart() override;
    void onEnable() override;
};

}  // namespace table
