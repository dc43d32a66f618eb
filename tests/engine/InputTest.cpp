/*
 * Drives pointer and keyboard input through a whole App and checks what the controls under it make
 * of it. The fixture loads a screen with a view, box() puts a collider at a screen position, and a
 * test adds the control it needs to that node. Input is handed to app->input() first and reaches
 * the controls in the next step(), so each check of an effect comes after a step.
 */
#include <gtest/gtest.h>

#include "engine/App.h"
#include "engine/BoxCollider2D.h"
#include "engine/Button.h"
#include "engine/MainView.h"
#include "engine/TextInput.h"
#include "engine/Toggle.h"

using engine::App;
using engine::Node;
using engine::Vec2;

namespace {

struct Grabber : engine::Behaviour<Grabber>, engine::PointerTarget {
    std::vector<std::string> seen;
    void OnPointerDown(const engine::PointerEvent*) override { seen.push_back("down"); }
    void OnPointerUp(const engine::PointerEvent*) override { seen.push_back("up"); }
};

struct InputTest : ::testing::Test {
    InputTest() {
        engine::AppOptions options;
        options.logToStandardError = false;
        app = std::make_unique<App>(options);
        app->registerScreen("S", [](App&, Node& root) { root.createChild("view").addComponent<engine::MainView>(); });
        // The first load takes effect at once, so box() can use the root and the view without a
        // step in between.
        app->loadScreen("S");
    }
    // A 100 x 100 pixel box centred on a screen position.
    Node& box(const std::string& name, Vec2 screen) {
        Node& n = app->root().createChild(name);
        const auto world = app->screenToWorld(screen);
        n.setLocalPosition({world.x, world.y, 0});
        // The view shows 10 world units over 1920 pixels of height, so 100 pixels are about 0.52
        // units. A box at (200, 200) thus covers 150 to 250 on both axes.
        const float side = 100 * 10.0f / 1920;
        n.setSize({side, side});
        n.addComponent<engine::BoxCollider2D>();
        return n;
    }
    // Press and release get a frame each, as a control has to take the press before the release
    // can complete a click.
    void tap(Vec2 at) {
        app->input().pressPointer(at);
        app->step(0.016);
        app->input().releasePointer(at);
        app->step(0.016);
    }
    std::unique_ptr<App> app;
};

TEST_F(InputTest, ReleaseGoesToTheTargetThatTookThePress) {
    auto& grabber = box("card", {200, 200}).addComponent<Grabber>();
    app->input().pressPointer({200, 200});
    app->step(0.016);
    EXPECT_TRUE(app->input().pointerPressedThisFrame());
    // Far outside the box, yet the "up" still goes to the grabber, because it took the press.
    app->input().movePointer({800, 1500});
    app->input().releasePointer({800, 1500});
    app->step(0.016);
    EXPECT_EQ(grabber.seen, (std::vector<std::string>{"down", "up"}));
    EXPECT_FALSE(app->input().pointerPressedThisFrame());
}

TEST_F(InputTest, ButtonClicksOnlyWhenReleasedOnItAndInteractable) {
    int clicks = 0;
    auto& button = box("ok", {540, 960}).addComponent<engine::Button>([&] { ++clicks; });
    tap({540, 960});
    EXPECT_EQ(clicks, 1);

    app->input().pressPointer({540, 960});
    app->step(0.016);
    app->input().releasePointer({100, 100});
    app->step(0.016);
    EXPECT_EQ(clicks, 1) << "released elsewhere";

    button.interactable = false;
    tap({540, 960});
    EXPECT_FALSE(button.click());
    // The node is hidden before interactable is turned on again, so the refusal below can only
    // come from the hidden node.
    button.node().setActive(false);
    button.interactable = true;
    EXPECT_FALSE(button.click()) << "a hidden button cannot be clicked";
    EXPECT_EQ(clicks, 1);
}

TEST_F(InputTest, TogglesOfAGroupAreOneChoice) {
    auto& group = app->root().createChild("group").addComponent<engine::ToggleGroup>();
    std::vector<std::string> changes;
    std::vector<engine::Toggle*> toggles;
    for (int i = 0; i < 3; ++i) {
        auto& t = box("t" + std::to_string(i), {200.0f + 300 * i, 400}).addComponent<engine::Toggle>();
        t.group = &group;
        // i is captured by value because the loop variable changes and is gone by the time a
        // toggle reports.
        t.onValueChanged = [&, i](engine::Toggle& changed) {
            changes.push_back(std::to_string(i) + (changed.isOn() ? " on" : " off"));
        };
        toggles.push_back(&t);
    }
    toggles[1]->setIsOn(true);
    tap({200, 400});
    tap({200, 400});  // pressing the chosen toggle again keeps the choice
    // Toggle 1 was set by code; the tap on toggle 0 first reports the old choice off, then the new
    // one on. The second tap reports nothing.
    EXPECT_EQ(changes, (std::vector<std::string>{"1 on", "1 off", "0 on"}));
    EXPECT_TRUE(toggles[0]->isOn());
    EXPECT_FALSE(toggles[1]->isOn());
}

TEST_F(InputTest, TextFieldTakesTypedTextThroughItsCheck) {
    auto& field = box("code", {540, 300}).addComponent<engine::TextInput>();
    field.characterLimit = 4;
    field.inputCheck = [](const std::string&, std::size_t, char32_t c) -> char32_t {
        return c >= U'a' && c <= U'z' ? c - 32 : c;
    };
    std::vector<std::string> changes;
    field.onValueChanged = [&](const std::string& text) { changes.push_back(text); };

    app->input().typeText("ignored: no field has the keyboard");
    tap({540, 300});
    EXPECT_TRUE(field.isFocused());
    app->input().typeText("abcdef");
    app->input().pressEditKey(engine::EditKey::left);
    app->input().pressEditKey(engine::EditKey::backspace);
    app->input().typeText("x");
    app->step(0.016);
    EXPECT_EQ(field.text(), "ABXD");
    EXPECT_EQ(field.caret(), 3u);
    // One report for each edit that changed the text, not for each character: "abcdef" stops at
    // the limit as ABCD, left only moves the caret to 3, backspace takes the C, and X goes in at
    // 2, leaving the caret at 3.
    EXPECT_EQ(changes, (std::vector<std::string>{"ABCD", "ABD", "ABXD"}));
}

}  // namespace
