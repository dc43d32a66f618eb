#pragma once
// Widgets: small builders for the screens' layouts, in UI units (the 1080 x 1920 design area, origin
// at its centre, y up). Each makes one named node with its elements and returns it.

#include <functional>
#include <string>

#include "engine/Math.h"
#include "engine/Pictures.h"

namespace engine {
class App;
class Button;
class Node;
class TextLabel;
}  // namespace engine

namespace screens {

// Palette of the table and its panels.
namespace colours {
inline constexpr engine::Color felt{0.05f, 0.36f, 0.20f, 1};
inline constexpr engine::Color feltDark{0.03f, 0.25f, 0.14f, 1};
inline constexpr engine::Color cell{1, 1, 1, 0.10f};
inline constexpr engine::Color cribCell{1, 0.85f, 0.35f, 0.22f};
inline constexpr engine::Color panel{0.10f, 0.12f, 0.16f, 0.94f};
inline constexpr engine::Color solidPanel{0.10f, 0.12f, 0.16f, 1};  // where nothing may show through
inline constexpr engine::Color backdrop{0, 0, 0, 0.55f};
inline constexpr engine::Color button{0.93f, 0.78f, 0.30f, 1};
inline constexpr engine::Color secondaryButton{0.85f, 0.87f, 0.90f, 1};
inline constexpr engine::Color text{0.98f, 0.97f, 0.93f, 1};
inline constexpr engine::Color softText{0.90f, 0.90f, 0.84f, 1};  // details under a heading
inline constexpr engine::Color darkText{0.10f, 0.10f, 0.12f, 1};
inline constexpr engine::Color highlight{0.45f, 1.0f, 0.45f, 0.85f};
}  // namespace colours

// The world units per UI unit: the design area is 10 world units tall.
inline constexpr float worldPerUiUnit = 10.0f / 1920.0f;

// A node at a position (UI units, depth) with a layout size.
engine::Node& place(engine::Node& parent, const std::string& name, engine::Vec2 at, engine::Vec2 size, float depth = 0);
// A solid rectangle (panels, backdrops, the felt).
engine::Node& rectangle(engine::Node& parent, const std::string& name, engine::Vec2 at, engine::Vec2 size,
                        engine::Color colour, float depth = 0);
// A rectangle that also takes pointer presses, so nothing under it can be pressed.
engine::Node& blockingPanel(engine::Node& parent, const std::string& name, engine::Vec2 at, engine::Vec2 size,
                            engine::Color colour, float depth);
engine::TextLabel& label(engine::Node& parent, const std::string& name, const std::string& text, engine::Vec2 at,
                         engine::Vec2 size, float fontSize, engine::Color colour = colours::text);
// The smallest type a player's name is drawn in before it is shortened: still easy to read at the size of
// the smallest window (half the design area's pixels).
inline constexpr float smallestNameSize = 30;
// Makes a label that shows a player's name keep to one line within its width (engine/TextFit.h).
engine::TextLabel& fitted(engine::TextLabel& label, float smallest = smallestNameSize);
// A button with a caption (its first child, named "Text").
engine::Button& button(engine::Node& parent, const std::string& name, const std::string& caption, engine::Vec2 at,
                       engine::Vec2 size, std::function<void()> onClick, engine::Color colour = colours::button);

}  // namespace screens
