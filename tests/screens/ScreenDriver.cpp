/*
 * Runs a whole game app in-process on a manual clock, so tests can play through its screens and
 * measure what is laid out. Input is only queued on the app's input object, and a step of the
 * clock follows it so the screens can react. Nodes are looked up by name at each call and no
 * pointer to them is kept, so lookups still work after a screen change. Failed lookups of a shown
 * node, a text node or the game throw, which ends the test at the cause.
 */
#include "ScreenDriver.h"

#include <stdexcept>

#include "engine/MainView.h"
#include "engine/TextLabel.h"
#include "match/Game.h"
#include "screens/Device.h"
#include "screens/ScreenNames.h"
#include "screens/Widgets.h"
#include "tests/support/SeededSecrets.h"

namespace test {

ScreenDriver::ScreenDriver(std::uint64_t seed, const screens::DeviceOptions& deviceOptions, const std::string& platform) {
    engine::AppOptions options;
    options.seed = seed;
    options.platformName = platform;
    options.logToStandardError = false;
    options.keepLogLines = true;
    device = std::make_unique<engine::App>(options);
    screens::setUpDevice(*device, deviceOptions);
    // The online deal's secrets follow the seed too, so an online match in a test replays exactly.
    device->provide<match::DealSecretSource>(std::make_shared<SeededSecrets>(seed));
    device->loadScreen(screens::menuScreen);
    frame();
}

void ScreenDriver::frame(double seconds) { device->step(seconds); }

engine::Node& ScreenDriver::shown(const std::string& nodeName) const {
    engine::Node* node = device->findNode(nodeName);
    if (node == nullptr) throw std::logic_error(nodeName + " is not shown");
    return *node;
}

bool ScreenDriver::isShown(const std::string& nodeName) const { return device->findNode(nodeName) != nullptr; }

std::string ScreenDriver::text(const std::string& nodeName) const {
    // The flag lets the search reach hidden nodes too, so a label can be read while its panel is
    // closed, unlike in shown().
    engine::Node* node = device->findNode(nodeName, true);
    if (node == nullptr) throw std::logic_error("no node " + nodeName);
    return node->getComponent<engine::TextLabel>()->text;
}

match::Game& ScreenDriver::game() const {
    auto* found = device->findFirstActive<match::Game>();
    if (found == nullptr) throw std::logic_error("no game screen");
    return *found;
}

void ScreenDriver::tap(const std::string& nodeName) {
    const engine::Node& node = shown(nodeName);
    // The point is taken once, before the press, so the release lands there even if the pressed
    // frame moves or hides the node.
    const engine::Vec2 at = device->findFirstActive<engine::MainView>()->worldToScreen(node.worldPosition());
    device->input().pressPointer(at);
    frame();
    device->input().releasePointer(at);
    frame();
}

void ScreenDriver::type(const std::string& text) {
    device->input().typeText(text);
    frame();
}

void ScreenDriver::startLocalGameFromMenus(const std::string& choice, const std::string& player1,
                                           const std::string& player2) {
    tap("PlayButton");
    tap(choice);
    tap("Player1Input");
    type(player1);
    // When the setup shows no second name field, player2 is ignored.
    if (isShown("Player2Input")) {
        tap("Player2Input");
        type(player2);
    }
    tap("StartGameButton");
    frame();
    waitForDeal();
}

void ScreenDriver::waitForDeal() {
    const bool dealt = device->stepUntil([&] {
        // Looked up again on every step, since the game may not exist until its screen has loaded.
        auto* g = device->findFirstActive<match::Game>();
        return g != nullptr && g->roundInPlay() && !g->dealInProgress();
    });
    if (!dealt) throw std::runtime_error("the deal did not finish");
    frame();
}

ScreenDriver::Rect ScreenDriver::uiRect(const engine::Node& node) const {
    const engine::Vec3 centre = node.worldPosition();
    const engine::Vec3 scale = node.worldScale();
    // UI units are the canvas's, whichever way the window has turned the design area.
    const engine::Node* canvas = device->findNode("Canvas", true);
    const float k = canvas != nullptr ? canvas->worldScale().x : screens::worldPerUiUnit;
    // Dividing by the canvas scale cancels it out: a node 200 wide at world scale 0.01 under a
    // canvas scale of 0.01 gives a half width of 100.
    const float halfWidth = node.size().x * scale.x / k / 2;
    const float halfHeight = node.size().y * scale.y / k / 2;
    const float x = centre.x / k;
    const float y = centre.y / k;
    return {x - halfWidth, y - halfHeight, x + halfWidth, y + halfHeight};
}

ScreenDriver::Rect ScreenDriver::area() const {
    // A 1920 x 1080 area gives -960, -540, 960, 540.
    const engine::Vec2 size = device->screenSize();
    return {-size.x / 2, -size.y / 2, size.x / 2, size.y / 2};
}

void ScreenDriver::turnWindow(engine::Vec2 designArea) {
    device->setScreenSize(designArea);
    frames(2);
}

}  // namespace test
