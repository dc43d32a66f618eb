#pragma once
// HintBtn: the hint of a local game (against the computer, or two people on one device; never online).
// While a person is to move and has not dropped the card, the control "Hint" stands where Confirm will
// (in the band of the player to move). Pressing it asks the hint source for the best cell for the top
// card, rings that cell and shows one line on why under the board; it places nothing. The ring and the
// line go as soon as the board or the turn changes.
//
// Hints used are counted per match (a match is one load of the game screen) and shown in the round
// summary, under the scores: "Hints used this match: N".
//
// The component sits on a node of its own that stays active, since it shows and hides the control.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "opponent/HintAnswer.h"

namespace engine {
class Node;
class TextLabel;
}  // namespace engine
namespace match {
class Game;
}

namespace table {

class FocusFrame;

using opponent::HintAnswer;
using opponent::HintSource;

class HintBtn final : public engine::Behaviour<HintBtn> {
public:
    match::Game* game = nullptr;             // found at start when not set
    HintSource* source = nullptr;
    engine::Node* button = nullptr;          // the "Hint" control
    FocusFrame* mark = nullptr;              // the ring around the hinted cell
    engine::TextLabel* hintText = nullptr;   // the line on why
    engine::TextLabel* summaryText = nullptr;  // in the round summary
    std::array<engine::Vec2, 2> buttonAt{};  // where the control stands while each player is to move

    std::int32_t hintsUsed = 0;  // this match

    // The hint is offered now: a local game, a round in play, a person to move with no card dropped.
    bool offered() const;
    // Asks for the hint and shows it; nothing when it is not offered.
    void OnButtonPress();
    // The cell of the hint shown, or -1.
    std::int32_t hintedCell() const { return shownCell; }
    // A hint was asked and its answer has not come yet.
    bool thinking() const { return !askedFor.empty(); }

protected:
    void onStart() override;
    void onUpdate() override;

private:
    void clearHint();
    engine::Task think();
    void carryOn();
    void show(const HintAnswer& answer);
    std::int32_t cardsOnBoard() const;
    std::string situation() const;

    std::int32_t shownCell = -1;
    std::int32_t shownForCards = -1;   // the board and turn the hint was given for
    std::int32_t shownForPlayer = 0;
    std::string askedFor;  // the situation a hint being thought was asked in
};

}  // namespace table
