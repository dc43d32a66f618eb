#pragma once
// WideLayout: moves a screen's elements between the layout it is built with (upright, for the 1080 x 1920
// design area) and the one it has in a wide window, where the design area lies on its side (1920 x 1080),
// as the window turns the area; and back to exactly where they were built. Only places, sizes, scales and
// type sizes change, so what the screen is doing (a match, a form half filled) and its input go on through
// the turn.

#include <array>
#include <optional>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {
class Node;
class TextLabel;
}  // namespace engine
namespace table {
class HintBtn;
class ScaleGameBoard;
class TurnCue;
class UiRoot;
}  // namespace table

namespace screens {

class WideLayout final : public engine::Behaviour<WideLayout> {
public:
    // Where one element goes in the wide layout; what is not given stays as built.
    struct Spot {
        engine::Node* node = nullptr;
        engine::Vec2 at{};                    // in UI units of its parent (the wide parent, when given)
        std::optional<engine::Vec2> size;
        std::optional<float> scale;           // uniform
        engine::Node* parent = nullptr;       // none: its own
        engine::TextLabel* label = nullptr;   // the node's label, for `fontSize`
        std::optional<float> fontSize;
    };

    table::UiRoot* root = nullptr;
    table::ScaleGameBoard* board = nullptr;  // the game screen's, fitted again when the upright layout comes back
    std::vector<Spot> spots;
    // The game screen's: where the turn controls and the hint control stand while each player is to
    // move, wide.
    table::TurnCue* cue = nullptr;
    table::HintBtn* hint = nullptr;
    std::array<engine::Vec2, 2> confirmAt{};
    std::array<engine::Vec2, 2> undoAt{};
    std::array<engine::Vec2, 2> hintAt{};

    bool wideShown() const { return isWide; }

protected:
    void onStart() override;
    void onUpdate() override;

private:
    // The element as built, to put it back.
    struct Built {
        engine::Node* parent = nullptr;
        engine::Vec3 position{};
        engine::Vec2 size{};
        engine::Vec3 scale{};
        float fontSize = 0;
    };

    void showWide();
    void showUpright();

    bool isWide = false;
    std::vector<Built> built;
    std::array<engine::Vec2, 2> builtConfirmAt{};
    std::array<engine::Vec2, 2> builtUndoAt{};
    std::array<engine::Vec2, 2> builtHintAt{};
};

}  // namespace screens
