#pragma once
// ScreenDriver: one device of the game, started on the menu screen and driven as a person drives it:
// taps on what is shown, typed text, and a manual clock.

#include <memory>
#include <string>

#include "engine/App.h"
#include "screens/Device.h"

namespace match {
class Game;
}

namespace test {

class ScreenDriver {
public:
    // `platform` is what the device reports itself to be ("Web" for a page).
    explicit ScreenDriver(std::uint64_t seed = 1, const screens::DeviceOptions& deviceOptions = {},
                          const std::string& platform = "Linux");

    engine::App& app() { return *device; }
    void frame(double seconds = 1.0 / 60);
    void frames(int count) {
        for (int i = 0; i < count; ++i) frame();
    }

    // [As a person does it] Each tap presses and releases at the centre of a shown node.
    void tap(const std::string& nodeName);
    void type(const std::string& text);
    // Main menu, chooser, setup and Play, with the names typed into the fields the setup shows; then
    // waits for the game screen's first deal.
    void startLocalGameFromMenus(const std::string& choice, const std::string& player1, const std::string& player2 = "");
    void waitForDeal();

    // [What a person sees]
    bool isShown(const std::string& nodeName) const;
    engine::Node& shown(const std::string& nodeName) const;
    std::string text(const std::string& nodeName) const;
    match::Game& game() const;
    // A node's rectangle in UI units (the 1080 x 1920 design area, origin at its centre, y up).
    struct Rect {
        float left, bottom, right, top;
        bool overlaps(const Rect& other) const {
            return left < other.right && other.left < right && bottom < other.top && other.bottom < top;
        }
        bool inside(const Rect& other) const {
            return left >= other.left && right <= other.right && bottom >= other.bottom && top <= other.top;
        }
    };
    Rect uiRect(const engine::Node& node) const;
    static constexpr Rect designArea{-540, -960, 540, 960};
    // The design area as it stands (on its side in a wide window), in UI units.
    Rect area() const;
    // As the window does when it turns: the design area takes this size, and two frames run.
    void turnWindow(engine::Vec2 designArea);

private:
    std::unique_ptr<engine::App> device;
};

}  // namespace test
