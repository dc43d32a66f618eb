#pragma once
// SceneLayout: what a windowed backend draws, whatever it draws with. The loaded screen's drawn nodes (a
// picture, a label, a text field or a toggle), far to near, each with its layout rectangle in the output's
// pixels; and how a control's state changes its colours. The desktop's window and the browser's canvas both
// draw from this, so a screen looks the same in both.

#include <vector>

#include "engine/Math.h"

namespace engine {

class App;
class Node;

// Where the design area lies on the output's pixels: scaled to fit, centred.
struct DesignArea {
    float scale = 1;  // output pixels per design pixel
    float left = 0;
    float top = 0;
    Vec2 design{1080, 1920};

    Vec2 toPixels(Vec2 designPoint) const { return {left + designPoint.x * scale, top + designPoint.y * scale}; }
};

// A node's layout rectangle in output pixels.
struct Placement {
    float centreX = 0;
    float centreY = 0;
    float width = 0;   // narrowed by the node's turn about the vertical axis
    float height = 0;
    float angle = 0;   // degrees clockwise on the screen
    float unit = 1;    // output pixels per local unit of the node (font sizes)

    float left() const { return centreX - width / 2; }
    float top() const { return centreY - height / 2; }
};

struct PlacedNode {
    const Node* node;
    Placement at;
};

// Far to near; equal depths keep tree order, so a child drawn at its parent's depth lies on top.
std::vector<PlacedNode> layOutScene(App& app, const DesignArea& area);

namespace ink {

inline constexpr Color dark{0.12f, 0.12f, 0.15f, 1};
inline constexpr Color light{0.97f, 0.97f, 0.95f, 1};
inline constexpr unsigned caretBlinkMilliseconds = 530;

float luminance(Color c);
// A control that cannot be used: its colour drained towards a middle grey, a little faded.
Color greyed(Color c);
// A button held down.
Color darker(Color c);
bool disabledControl(const Node& node);

}  // namespace ink

}  // namespace engine
