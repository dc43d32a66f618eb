/*
 * Builds interface nodes in layers: place makes the bare node, rectangle adds a coloured picture
 * to it, and blockingPanel and button add a collider to that. Text goes through label, which
 * starts from place too and also supplies a button's caption.
 */
#include "screens/Widgets.h"

#include "engine/BoxCollider2D.h"
#include "engine/Button.h"
#include "engine/Node.h"
#include "engine/Picture.h"
#include "engine/TextLabel.h"

namespace screens {

engine::Node& place(engine::Node& parent, const std::string& name, engine::Vec2 at, engine::Vec2 size, float depth) {
    engine::Node& node = parent.createChild(name);
    node.setLocalPosition({at.x, at.y, depth});
    node.setSize(size);
    return node;
}

engine::Node& rectangle(engine::Node& parent, const std::string& name, engine::Vec2 at, engine::Vec2 size,
                        engine::Color colour, float depth) {
    engine::Node& node = place(parent, name, at, size, depth);
    auto& picture = node.addComponent<engine::Picture>(engine::PictureId{}, colour);
    // The picture id is empty here, so this flag is what lets the plain colour show.
    picture.fillWhenEmpty = true;
    return node;
}

engine::Node& blockingPanel(engine::Node& parent, const std::string& name, engine::Vec2 at, engine::Vec2 size,
                            engine::Color colour, float depth) {
    engine::Node& node = rectangle(parent, name, at, size, colour, depth);
    node.addComponent<engine::BoxCollider2D>();
    return node;
}

engine::TextLabel& label(engine::Node& parent, const std::string& name, const std::string& text, engine::Vec2 at,
                         engine::Vec2 size, float fontSize, engine::Color colour) {
    engine::Node& node = place(parent, name, at, size, -0.01f);
    auto& textLabel = node.addComponent<engine::TextLabel>(text, fontSize);
    textLabel.color = colour;
    return textLabel;
}

// Hands back the same label, so a call can wrap label() directly.
engine::TextLabel& fitted(engine::TextLabel& label, float smallest) {
    label.fitSmallest = smallest;
    return label;
}

engine::Button& button(engine::Node& parent, const std::string& name, const std::string& caption, engine::Vec2 at,
                       engine::Vec2 size, std::function<void()> onClick, engine::Color colour) {
    // Depth counts from the parent, so with unscaled nodes the caption, which label puts at -0.01,
    // ends up at -0.03 from the button's own parent.
    engine::Node& node = rectangle(parent, name, at, size, colour, -0.02f);
    node.addComponent<engine::BoxCollider2D>();
    auto& control = node.addComponent<engine::Button>(std::move(onClick));
    // The caption's box matches the button, and its type follows the height: a button 100 units
    // high gets size 42.
    auto& text = label(node, "Text", caption, {0, 0}, size, size.y * 0.42f, colours::darkText);
    text.bold = true;
    return control;
}

}  // namespace screens
