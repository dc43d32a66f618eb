#pragma once
// Looks: how the window tests recognise the screens' elements in a capture, by the colours they are drawn
// in at the places the Layout gives.

#include "Screenshot.h"
#include "XSession.h"

namespace test {

// Colours of the screens, as drawn.
inline constexpr Rgb buttonYellow{237, 199, 77};
inline constexpr Rgb nameField{247, 247, 240};
inline constexpr Rgb secondaryButton{217, 222, 230};
inline constexpr Rgb focusBlue{102, 204, 255};       // the keyboard's cursor and focus ring
inline constexpr Rgb lastCardOrange{255, 140, 51};   // the ring of the last card placed
inline constexpr Rgb hintPink{255, 102, 217};        // the hint's corners

// A patch at the left end of a control, clear of its caption.
inline Rect edgeOf(const Rect& control) {
    return {control.x + control.w * 0.04f, control.y + control.h * 0.3f, control.w * 0.08f, control.h * 0.4f};
}
// The right end of a text field, clear of its text.
inline Rect endOf(const Rect& field) {
    return {field.x + field.w * 0.88f, field.y + field.h * 0.3f, field.w * 0.08f, field.h * 0.4f};
}

// Most of the patch is the button's colour (a long caption may reach into it); a button that cannot be
// used is drawn grey, so this is also "the button can be pressed".
inline bool showsButton(const Image& shot, const GameWindow& window, const Rect& control) {
    return shot.shareOf(window.toWindow(edgeOf(control)), [](Rgb c) { return isNear(c, buttonYellow, 30); }) > 0.6;
}

// Yellow writing (a turn cue, the winner's line) in a label's rectangle.
inline bool showsYellowText(const Image& shot, const GameWindow& window, const Rect& label) {
    return shot.shareOf(window.toWindow(label), [](Rgb c) { return isNear(c, buttonYellow, 60); }) > 0.03;
}

inline bool showsSecondaryButton(const Image& shot, const GameWindow& window, const Rect& control) {
    return shot.shareOf(window.toWindow(edgeOf(control)), [](Rgb c) { return isNear(c, secondaryButton, 30); }) > 0.6;
}

inline bool showsNameField(const Image& shot, const GameWindow& window, const Rect& field) {
    return isNear(shot.meanOf(window.toWindow(endOf(field))), nameField, 20);
}

inline double cardShare(const Image& shot, const GameWindow& window, const Rect& cell) {
    return shot.shareOf(window.toWindow(cell.inner(0.8f)), isCardWhite);
}

// A row ("H...") or column ("V...") highlight is lit: the player who scores that direction is to move.
inline bool showsLineMark(const Image& shot, const GameWindow& window, const Rect& mark) {
    const Rgb lit = shot.meanOf(window.toWindow(mark.inner(0.5f)));
    return lit.g > 150 && lit.g > lit.r + 60;
}

}  // namespace test
