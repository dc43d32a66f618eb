/*
 * Builds an app without a window, loads a screen into it, steps it, and turns the named nodes'
 * world positions into rectangles. Both factories end in read(), which throws on the first name it
 * can't find, so a renamed node fails the test at once. The app is destroyed when a factory
 * returns; the Layout keeps only plain numbers and may outlive it.
 */
#include "Layout.h"

#include <cmath>
#include <stdexcept>

#include "engine/App.h"
#include "engine/MainView.h"
#include "match/Game.h"
#include "menus/PreferenceKeys.h"
#include "net/Multiplayer.h"
#include "screens/Device.h"
#include "screens/ScreenNames.h"

namespace test {
namespace {

std::unique_ptr<engine::App> windowlessDevice(Vec2 area) {
    engine::AppOptions options;
    options.screenSize = area;
    options.seed = 1;
    options.logToStandardError = false;
    auto app = std::make_unique<engine::App>(options);
    screens::setUpDevice(*app);
    return app;
}

// A node by its name, or by a path "Panel/Part": a part of that panel (at any depth), for the names that
// several panels give their parts.
const engine::Node* nodeAt(engine::App& app, const std::string& name) {
    // Without a slash, find gives npos and substr takes the whole name, so one lookup serves both
    // forms.
    const std::size_t slash = name.find('/');
    const engine::Node* node = app.findNode(name.substr(0, slash), true);
    if (node != nullptr && slash != std::string::npos) node = node->findDescendant(name.substr(slash + 1));
    return node;
}

Rect placeOf(engine::App& app, const std::string& name) {
    const engine::Node* node = nodeAt(app, name);
    if (node == nullptr) throw std::logic_error("the screen has no node named " + name);
    const auto* view = app.findFirstActive<engine::MainView>();
    const engine::Vec2 centre = view->worldToScreen(node->worldPosition());
    const engine::Vec3 scale = node->worldScale();
    // World position marks the node's centre, so half the size is taken off to reach the corner.
    // Scale may be negative on a mirrored node, hence abs. Size 300 at scale -0.5 and one unit per
    // pixel is 150 wide; centred on 540 it starts at 465.
    const float w = node->size().x * std::abs(scale.x) / view->worldUnitsPerPixel();
    const float h = node->size().y * std::abs(scale.y) / view->worldUnitsPerPixel();
    return {centre.x - w / 2, centre.y - h / 2, w, h};
}

Layout read(engine::App& app, const std::vector<std::string>& names) {
    Layout layout;
    for (const std::string& name : names) layout.places[name] = placeOf(app, name);
    return layout;
}

}  // namespace

const Rect& Layout::operator[](const std::string& name) const {
    // The map's own operator[] would insert an empty rectangle for an unknown name; find lets it
    // throw instead.
    const auto found = places.find(name);
    if (found == places.end()) throw std::logic_error("no place read for " + name);
    return found->second;
}

Vec2 Layout::centreOf(const std::string& name) const {
    const Rect& r = (*this)[name];
    return {r.x + r.w / 2, r.y + r.h / 2};
}

Layout Layout::ofMenuScreen(const std::vector<std::string>& names, Vec2 area) {
    auto app = windowlessDevice(area);
    app->loadScreen(screens::menuScreen);
    app->step(1.0 / 60);
    return read(*app, names);
}

Layout Layout::ofGameScreen(const std::vector<std::string>& names, int playerToMove, Vec2 area) {
    auto app = windowlessDevice(area);
    // Player count and offline room are set before the screen loads, so it opens on a local game
    // for two.
    app->prefs().setInt(menus::prefs::numPlayers, 2);
    net::Multiplayer& room = net::multiplayer(*app);
    room.setOfflineMode(true);
    room.createRoom("");
    app->loadScreen(screens::gameScreen);
    app->step(1.0 / 60);
    const bool dealt = app->stepUntil([&] {
        auto* game = app->findFirstActive<match::Game>();
        return game != nullptr && game->roundInPlay() && !game->dealInProgress();
    });
    if (!dealt) throw std::runtime_error("the windowless game screen did not deal");
    // Zero keeps whoever the deal left to move. Otherwise the turn is written straight into the
    // game, and one more frame lets the controls follow.
    if (playerToMove != 0) {
        app->findFirstActive<match::Game>()->currentPlayer = playerToMove;
        app->step(1.0 / 60);
    }
    std::vector<std::string> all = names;
    for (int cell = 0; cell < 25; ++cell) all.push_back("Space" + std::to_string(cell));
    return read(*app, all);
}

}  // namespace test
