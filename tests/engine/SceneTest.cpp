#include <gtest/gtest.h>

#include "engine/App.h"
#include "engine/BoxCollider2D.h"
#include "engine/MainView.h"
#include "engine/Picture.h"
#include "engine/TextLabel.h"

using engine::App;
using engine::Node;
using engine::Vec3;

namespace {

struct Marker : engine::Behaviour<Marker> {
    int value = 0;
};

struct SceneTest : ::testing::Test {
    SceneTest() {
        engine::AppOptions options;
        options.logToStandardError = false;
        app = std::make_unique<App>(options);
        app->registerScreen("S", [](App&, Node&) {});
        app->loadScreen("S");
    }
    std::unique_ptr<App> app;
};

TEST_F(SceneTest, WorldTransformCombinesParentsAndSurvivesReparenting) {
    Node& canvas = app->root().createChild("canvas");
    canvas.setLocalScale({0.5f, 0.5f, 1});
    canvas.setLocalPosition({1, 2, -1});
    Node& holder = canvas.createChild("holder");
    holder.setLocalPosition({4, 0, 0});
    Node& card = holder.createChild("card");
    card.setLocalPosition({0, 2, -0.03f});
    EXPECT_EQ(card.worldPosition(), (Vec3{3, 3, -1.03f}));

    Node& cell = canvas.createChild("cell");
    card.setParent(cell);  // keeps its local position
    EXPECT_EQ(card.worldPosition(), (Vec3{1, 3, -1.03f}));
    card.setParent(holder, true);  // keeps its world position
    EXPECT_EQ(card.worldPosition(), (Vec3{1, 3, -1.03f}));
    EXPECT_FLOAT_EQ(card.localPosition().x, -4);
    EXPECT_EQ(holder.childCount(), 1u);
    EXPECT_EQ(cell.childCount(), 0u);
}

TEST_F(SceneTest, InstantiateCopiesTheSubtreeAndItsComponents) {
    Node& templ = app->root().createChild("CardTemplate");
    templ.setActive(false);
    templ.setLocalScale({2, 2, 1});
    templ.addComponent<Marker>().value = 7;
    templ.createChild("face").addComponent<engine::Picture>();

    Node& holder = app->root().createChild("holder");
    Node& copy = Node::instantiate(templ, holder);
    copy.setName("SA");
    copy.setActive(true);
    ASSERT_NE(copy.getComponent<Marker>(), nullptr);
    EXPECT_EQ(copy.getComponent<Marker>()->value, 7);
    EXPECT_NE(copy.getComponent<Marker>(), templ.getComponent<Marker>());
    EXPECT_EQ(copy.localScale(), (Vec3{2, 2, 1}));
    ASSERT_NE(copy.findChild("face"), nullptr);
    EXPECT_TRUE(copy.findChild("face")->getComponent<engine::Picture>()->isActiveAndEnabled());
    EXPECT_EQ(templ.name(), "CardTemplate");
}

TEST_F(SceneTest, LookupsByClassAndName) {
    Node& hidden = app->root().createChild("Panel");
    hidden.setActive(false);
    hidden.addComponent<Marker>().value = 1;
    Node& shown = app->root().createChild("Space3");
    shown.addComponent<Marker>().value = 2;
    app->root().createChild("Space12");

    EXPECT_EQ(app->findFirstActive<Marker>()->value, 2);
    EXPECT_EQ(app->findAll<Marker>(true).size(), 2u);
    EXPECT_EQ(app->findAll<Marker>(false).size(), 1u);
    EXPECT_EQ(app->findNode("Panel"), nullptr);
    EXPECT_EQ(app->findNode("Panel", true), &hidden);
    EXPECT_EQ(app->findNodesWithPrefix("Space").size(), 2u);
}

TEST_F(SceneTest, PointQueriesReturnLiveCollidersNearestFirst) {
    Node& cell = app->root().createChild("Space0");
    cell.setSize({2, 2});
    cell.addComponent<engine::BoxCollider2D>();
    Node& card = cell.createChild("SA");
    card.setLocalPosition({0, 0, -0.1f});
    card.addComponent<engine::BoxCollider2D>(engine::Vec2{1, 1});
    Node& off = app->root().createChild("Off");
    off.setActive(false);
    off.setSize({10, 10});
    off.addComponent<engine::BoxCollider2D>();

    auto hits = app->overlapPoint({0.2f, 0.2f});
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0]->node().name(), "SA");
    EXPECT_EQ(hits[1]->node().name(), "Space0");
    EXPECT_EQ(app->overlapPoint({0.9f, 0.9f}).size(), 1u);
    EXPECT_TRUE(app->overlapPoint({1.5f, 0}).empty());
}

TEST_F(SceneTest, MainViewMapsTheDesignAreaOntoTenWorldUnits) {
    app->root().createChild("Main View").addComponent<engine::MainView>();
    EXPECT_EQ(app->screenToWorld({540, 960}), (Vec3{0, 0, 0}));
    EXPECT_EQ(app->screenToWorld({0, 0}), (Vec3{-540.0f * 10 / 1920, 5, 0}));
    const auto* view = app->findFirstActive<engine::MainView>();
    const engine::Vec2 back = view->worldToScreen({1, -2, 0});
    EXPECT_FLOAT_EQ(back.x, 540 + 192);
    EXPECT_FLOAT_EQ(back.y, 960 + 384);
}

}  // namespace
