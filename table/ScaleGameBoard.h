#pragma once
// ScaleGameBoard: fits the board to the screen when the game screen starts, and again when a window that
// was wide is tall again (the wide layout places and scales the board itself, screens/WideTable.h).
//
// The board is laid out at one design size (its layout rectangle, which its scale does not change). It
// is scaled uniformly into the room that the UI root area leaves: the root's height less 280 units and
// its width less 40. A board that must shrink to fit that height shrinks by the height alone; a board
// that may grow grows at most as far as the width allows. Everything under the board scales with it.
//
// BoardScaleFollower keeps another element at the board's scale, so that what sits beside the board
// (the players' stacks) looks the size of what sits on it.

#include "engine/Component.h"

namespace engine {
class Node;
}

namespace table {

class ScaleGameBoard final : public engine::Behaviour<ScaleGameBoard> {
public:
    float screenWidth = 0;   // of the UI root area's layout rectangle, in the root's units
    float screenHeight = 0;

    // The scale that fits a board of the given design size into a root area of the given size.
    static float fittingScale(float rootWidth, float rootHeight, float boardWidth, float boardHeight);
    // Fits the board to the UI root area as it is now: what the start does, again when a tall window's
    // layout comes back after a wide one (which places and scales the board itself).
    void fit();

protected:
    void onStart() override;
};

class BoardScaleFollower final : public engine::Behaviour<BoardScaleFollower> {
public:
    engine::Node* board = nullptr;

protected:
    // Every frame rather than once: the board scales itself in its own start step, which may come after
    // this one.
    void onStart() override { follow(); }
    void onUpdate() override { follow(); }

private:
    void follow();
};

}  // namespace table
