#pragma once
// KeyboardPlay: the game screen played from the keyboard.
//
// What the keys do depends on what lies on top:
//   - the table, on a turn this device may play: the arrow keys move a cursor over the empty cells (a
//     card dropped but not yet confirmed moves along with it); Enter or Space places the current card
//     on the cursor's cell, and pressed again confirms it; Backspace takes the card back; Escape opens
//     the in-game menu;
//   - a panel (a place a house banner opened over the table, the in-game menu and its dialogs, a notice,
//     the round summary, a hand summary): Tab and
//     Shift+Tab, or the arrow keys, move a focus ring between its controls, and Enter or Space presses
//     the focused one; Escape closes the place (or cancels its dialog) and the menu (or declines a
//     restart), closes a hand summary, and from the round summary opens the menu.
// The cursor and the focus ring show while the keyboard is in use and hide at the next pointer press.
// A hint, asked by H or by the Hint button, takes the cursor to its cell, so that Enter then plays it.
// Keys reach the screen only while no text field has the keyboard (engine::Input).

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/Component.h"
#include "engine/Input.h"

namespace engine {
class Button;
class Node;
}  // namespace engine
namespace match {
class Game;
}
namespace menus {
class InGameMenu;
}

namespace table {

class FocusFrame;
class HandSummary;
class HintBtn;
class UserInput;

class KeyboardPlay final : public engine::Behaviour<KeyboardPlay> {
public:
    match::Game* game = nullptr;
    UserInput* userInput = nullptr;
    menus::InGameMenu* menu = nullptr;
    HandSummary* handSummary = nullptr;
    engine::Node* newGameBtn = nullptr;       // under the round summary
    std::vector<engine::Node*> notices;       // the waiting and disconnection notices
    std::vector<engine::Node*> places;        // the rules and statistics a house banner opens, dialogs first
    FocusFrame* cursor = nullptr;             // on the board, around a cell
    FocusFrame* focusRing = nullptr;          // in front of every panel, around a control
    HintBtn* hint = nullptr;                  // found at start when not set

    enum class Layer { table, roundSummary, handSummary, notice, menu, place };
    Layer layer() const;
    // The cell under the cursor, if the table may be played now.
    std::optional<std::int32_t> cursorCell() const;
    // The control the focus ring is on, if one is focused.
    const engine::Button* focusedControl() const { return focused; }
    bool keyboardInUse() const { return inUse; }

protected:
    void onStart() override;
    void onUpdate() override;

private:
    void handle(engine::KeyPress press);
    void handleTable(engine::Key key);
    void handleControls(Layer on, engine::KeyPress press);
    // The controls of a layer that can be pressed now, in focus order.
    std::vector<engine::Button*> controlsOf(Layer on) const;
    engine::Button* defaultControl(const std::vector<engine::Button*>& controls) const;
    bool tablePlayable() const;
    engine::Node* livePlace() const;  // the topmost place shown, if any
    void repairCursor();
    void followHint();
    void moveCursor(int rows, int columns);
    void showCues();

    int cursorAt = -1;
    std::int32_t hintsFollowed = 0;  // the hints given so far that the cursor went to
    engine::Button* focused = nullptr;
    bool inUse = false;
};

}  // namespace table
