#pragma once
// The cues of the turn: who is to move, and what was played last.
//
// TurnCue shows, in the band of the player who is to move, "Your turn" when that player is this device's
// own (against the computer, or online), or the player's name followed by "'s turn" (in a game of two on
// one device, and for the opponent). It also brings the confirm and undo controls into that band, so they
// lie beside the player who uses them. Between rounds and during the deal no cue is shown.
//
// LastCardMark rings the cell of the last confirmed card (the computer's card lands in a quarter of a
// second; the ring says where). A card dropped but not yet confirmed leaves the mark where it was. The
// mark goes when the round is no longer in play.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {
class Node;
class TextLabel;
}  // namespace engine
namespace match {
class Game;
}

namespace table {

class FocusFrame;

class TurnCue final : public engine::Behaviour<TurnCue> {
public:
    match::Game* game = nullptr;
    std::array<engine::TextLabel*, 2> cues{};   // player 1's, player 2's
    std::array<engine::TextLabel*, 2> names{};  // the name labels the cue reads
    // Where the confirm and undo controls stand while each player is to move (UI units of their parent).
    std::array<engine::Vec2, 2> confirmAt{};
    std::array<engine::Vec2, 2> undoAt{};

    // The player whose cue shows (1 or 2), or 0 when none does.
    std::int32_t playerToMove() const;
    // The cue for a player: "Your turn" or "<name>'s turn".
    std::string cueFor(std::int32_t player) const;

protected:
    void onStart() override;
    void onUpdate() override;
};

class LastCardMark final : public engine::Behaviour<LastCardMark> {
public:
    match::Game* game = nullptr;
    FocusFrame* frame = nullptr;

    // The cell the mark rings, if any.
    std::optional<std::int32_t> markedCell() const { return marked; }

protected:
    void onStart() override;
    void onUpdate() override;

private:
    std::optional<std::int32_t> marked;
};

}  // namespace table
