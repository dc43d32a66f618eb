#include "screens/WideTable.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/App.h"
#include "engine/Node.h"
#include "engine/TextLabel.h"
#include "screens/GameScreen.h"
#include "screens/WideLayout.h"
#include "table/HintBtn.h"
#include "table/ScaleGameBoard.h"
#include "table/TurnCue.h"
#include "table/UiRoot.h"

namespace screens {

using engine::Node;
using engine::Vec2;

namespace {

// One player's band on the right side: the stack at its right end, the column of texts in the middle and
// the turn controls at its left, nearest the board.
struct WideSide {
    float middle;
    Vec2 stack() const { return {850, middle}; }
    Vec2 name() const { return {textX, middle + 95}; }
    Vec2 score() const { return {textX - 70, middle + 10}; }
    Vec2 dealer() const { return {textX + 140, middle + 10}; }
    Vec2 cue() const { return {textX, middle - 75}; }
    Vec2 confirm() const { return {controlsX, middle + 54}; }
    Vec2 undo() const { return {controlsX, middle - 54}; }
    static constexpr float textX = 470;
    static constexpr float controlsX = 60;
};

}  // namespace

void addWideLayout(Node& root, Node& canvas, table::TurnCue& cue, table::HintBtn& hint) {
    Node& layoutNode = root.createChild("TableLayout");
    auto& layout = layoutNode.addComponent<WideLayout>();
    layout.root = canvas.getComponent<table::UiRoot>();
    const auto at = [&canvas](const std::string& name) -> Node& {
        Node* node = canvas.findDescendant(name);
        if (node == nullptr) throw std::logic_error("the game screen has no " + name);
        return *node;
    };
    const auto spot = [&layout](Node& node, Vec2 where) -> WideLayout::Spot& {
        layout.spots.push_back({&node, where, {}, {}, nullptr, nullptr, {}});
        return layout.spots.back();
    };

    Node& boardNode = at("GameBoard");
    layout.board = boardNode.getComponent<table::ScaleGameBoard>();
    const float boardScale = std::min((wide::boardTop - wide::boardBottom) / board::elementHeight,
                                      (wide::boardRight - wide::boardLeft) / board::elementWidth);
    spot(boardNode, {wide::boardLeft + board::elementWidth * boardScale / 2, (wide::boardTop + wide::boardBottom) / 2})
        .scale = boardScale;

    const std::array<WideSide, 2> sides{{{wide::player1Middle}, {wide::player2Middle}}};
    for (int player = 1; player <= 2; ++player) {
        const WideSide& side = sides[static_cast<std::size_t>(player - 1)];
        const std::string n = std::to_string(player);
        spot(at("Player" + n + "Stack"), side.stack());
        spot(at("Player" + n + "Name"), side.name());
        spot(at("Player" + n + "Score"), side.score());
        spot(at("Player" + n + "Dealer"), side.dealer());
        spot(at("Player" + n + "TurnCue"), side.cue());
        layout.confirmAt[static_cast<std::size_t>(player - 1)] = side.confirm();
        layout.undoAt[static_cast<std::size_t>(player - 1)] = side.undo();
    }
    layout.hintAt = layout.confirmAt;
    spot(at("MenuButton"), {wide::width / 2 - 100, wide::height / 2 - 50});

    // The hint's line leaves the board's margin for the middle of the right side, where it has the room
    // of two lines at a size that reads.
    WideLayout::Spot& line = spot(at("HintText"), {wide::sideX, wide::hintY});
    line.parent = &canvas;
    line.size = Vec2{1000, 160};
    line.label = line.node->getComponent<engine::TextLabel>();
    line.fontSize = 38;

    // The crib's caption under its label, at the least size that reads on a board this small.
    Node& cribCaption = at("CribCaption");
    WideLayout::Spot& caption = spot(cribCaption, {cribCaption.localPosition().x, cribCaption.localPosition().y});
    caption.size = Vec2{84, 44};
    caption.label = cribCaption.getComponent<engine::TextLabel>();
    caption.fontSize = 34;

    // The round summary's two boxes cover the two bands of the right side whole, so the whole board stays
    // in sight beside them: the scores over player 2's, the result and the way on over player 1's. The hand
    // summary, taller than the screen, at the scale that fits it under the banner's band.
    Node& summary = at("ScoringSummary");
    const auto box = [&summary](const std::string& name) -> Node& {
        Node* node = summary.findChild(name);
        if (node == nullptr) throw std::logic_error("the round summary has no " + name);
        return *node;
    };
    const float sideWidth = wide::width / 2 - wide::edge - (wide::boardRight + wide::edge);
    Node& scores = box("Scores");
    spot(scores, {wide::sideX, wide::player2Middle}).size = Vec2{sideWidth, 250};
    Node& result = box("Result");
    spot(result, {wide::sideX, wide::player1Middle}).size = Vec2{sideWidth, 300};
    Node& nextRound = at("NextRoundBtn");
    spot(nextRound, {wide::sideX + (nextRound.localPosition().x - result.localPosition().x), wide::player1Middle});
    Node& handSummary = at("HandSummary");
    const float handScale = (wide::boardTop - wide::boardBottom) / handSummary.size().y;
    spot(handSummary, {wide::sideX, (wide::boardTop + wide::boardBottom) / 2}).scale = handScale;

    layout.cue = &cue;
    layout.hint = &hint;
}

}  // namespace screens
