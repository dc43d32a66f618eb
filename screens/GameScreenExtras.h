#pragma once
// The panels of the game screen, built beside the table: the round summary with the hand labels and
// the hand summary; the in-game menu with its dialogs; the waiting and disconnection notices; the rings
// of the turn cues and of keyboard play; and the computer player.

#include <string>

#include "engine/Math.h"

namespace engine {
class App;
class Node;
class TextLabel;
}  // namespace engine
namespace table {
class FocusFrame;
}
namespace match {
class Game;
}
namespace menus {
class InGameMenu;
}

namespace screens {

struct RoundPanels {
    engine::Node* scoringSummary = nullptr;
    engine::TextLabel* winnerText = nullptr;
    engine::TextLabel* hintsUsedText = nullptr;  // "Hints used this match: N", local games only
    engine::TextLabel* summaryPlayer1Name = nullptr;
    engine::TextLabel* summaryPlayer2Name = nullptr;
    engine::Node* nextRoundButton = nullptr;
    engine::Node* newGameButton = nullptr;
    engine::Node* handLabels = nullptr;
};

namespace colours {
inline constexpr engine::Color focus{0.40f, 0.80f, 1.0f, 1};     // the keyboard's cursor and focus ring
inline constexpr engine::Color lastCard{1.0f, 0.55f, 0.20f, 1};  // the ring of the last card placed
// The hint's corners and line: far from the cursor's blue in hue and from the last card's orange.
inline constexpr engine::Color hint{1.0f, 0.40f, 0.85f, 1};
}  // namespace colours

// Depths of the rings: those on the board lie in front of its cards (in the board's own units), the
// focus ring in front of every panel (on the canvas).
inline constexpr float boardRingDepth = -2;
inline constexpr float focusRingDepth = -9;

RoundPanels buildRoundPanels(engine::App& app, engine::Node& canvas, match::Game& game);
// The menu button stands at `menuButtonAt`; the menu's panel and dialogs cover the screen.
void buildInGameMenu(engine::Node& canvas, menus::InGameMenu& menu, match::Game& game, engine::Vec2 menuButtonAt);
// A hidden ring of four bars under `parent`, `thickness` wide, `outset` outside what it surrounds; with a
// `cornerShare`, a ring of corners only (see FocusFrame).
table::FocusFrame& frameRing(engine::Node& parent, const std::string& name, engine::Color colour, float depth,
                             float thickness, float outset, float cornerShare = 0);
// Puts the computer opponent beside the match controller.
void addComputerPlayer(engine::Node& gameNode);

}  // namespace screens
