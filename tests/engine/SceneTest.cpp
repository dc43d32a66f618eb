/*
 * Checks the scene tree through a bare App: how world transforms follow from the parents, how a
 * subtree is copied, how nodes and components are looked up, and which colliders a point hits. The
 * fixture gives each test a new App with an empty screen; the test builds nodes under its root and
 * reads results at once, with a single test stepping a frame. Tree order links the later tests: it
 * decides which component a lookup returns first and, reversed between nodes at one depth, which
 * collider comes first.
 */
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

// A label with nothing of its own, as the table's Touchable is: it has the kind of the class it derives from.
struct Caption final : engine::TextLabel {
    // Builds a Caption rather than a plain TextLabel, so that a copy made by Node::instantiate can
    // still be found as a Caption.
    std::unique_ptr<engine::Component> clone() const override { return std::make_unique<Caption>(*this); }
};

// Has two bases so that one component can be looked up by PointerTarget as well as by its own
// class.
struct Pressable : engine::Behaviour<Pressable>, engine::PointerTarget {
    void OnPointerDown(const engine::PointerEvent*) override {}
    void OnPointerUp(const engine::PointerEvent*) override {}
};

struct SceneTest : ::testing::Test {
    SceneTest() {
        engine::AppOptions options;
        options.logToStandardError = false;
        app = std::make_unique<App>(options);
        // The builder adds nothing, so the counts and first finds below come from the test's own
        // nodes alone.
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
    // The holder stands at x = 1 + 0.5 * 4 = 3. The card adds 0.5 * 2 to y and its full -0.03 to
    // z, since the canvas scales z by 1.
    EXPECT_EQ(card.worldPosition(), (Vec3{3, 3, -1.03f}));

    Node& cell = canvas.createChild("cell");
    card.setParent(cell);  // keeps its local position
    // The cell stands at the canvas's origin, (1, 2, -1), so the unchanged local position (0, 2,
    // -0.03) now gives x = 1.
    EXPECT_EQ(card.worldPosition(), (Vec3{1, 3, -1.03f}));
    card.setParent(holder, true);  // keeps its world position
    EXPECT_EQ(card.worldPosition(), (Vec3{1, 3, -1.03f}));
    // Keeping the world position means solving for the local one: 3 + 0.5 * x = 1 gives x = -4.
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
    // The template was switched off, so the copy is switched on explicitly; the face's picture can
    // count as active only under an active parent.
    copy.setActive(true);
    ASSERT_NE(copy.getComponent<Marker>(), nullptr);
    EXPECT_EQ(copy.getComponent<Marker>()->value, 7);
    // Equal values but different objects: a change to the copy's marker must not reach the
    // template's.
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

    // Panel comes earlier in the tree with value 1, but it is inactive and so passed over.
    EXPECT_EQ(app->findFirstActive<Marker>()->value, 2);
    EXPECT_EQ(app->findAll<Marker>(true).size(), 2u);
    EXPECT_EQ(app->findAll<Marker>(false).size(), 1u);
    EXPECT_EQ(app->findNode("Panel"), nullptr);
    EXPECT_EQ(app->findNode("Panel", true), &hidden);
    EXPECT_EQ(app->findNodesWithPrefix("Space").size(), 2u);
}

TEST_F(SceneTest, WorldTransformFollowsEveryChangeAbove) {
    Node& canvas = app->root().createChild("canvas");
    Node& holder = canvas.createChild("holder");
    Node& card = holder.createChild("card");
    card.setLocalPosition({1, 0, -0.5f});
    // Reading the world position before the parents change matters: a result kept from this read
    // and not renewed would fail the checks that follow.
    EXPECT_EQ(card.worldPosition(), (Vec3{1, 0, -0.5f}));

    canvas.setLocalPosition({0, 2, 0});
    EXPECT_EQ(card.worldPosition(), (Vec3{1, 2, -0.5f}));
    holder.setLocalScale({3, 3, 2});
    // The holder's scale applies to the card's offset: x = 3 * 1 and z = 2 * -0.5, while y = 2
    // comes from the canvas.
    EXPECT_EQ(card.worldPosition(), (Vec3{3, 2, -1}));
    EXPECT_EQ(card.worldScale(), (Vec3{3, 3, 2}));
    canvas.setLocalRotation({0, 0, 90});
    // A quarter turn takes the offset (3, 0) to (0, 3), and the canvas's y of 2 makes that (0, 5).
    // The turn leaves rounding errors, hence the tolerance.
    EXPECT_NEAR(card.worldPosition().x, 0, 1e-5f);
    EXPECT_NEAR(card.worldPosition().y, 5, 1e-5f);
    EXPECT_FLOAT_EQ(card.worldRotationZ(), 90);

    card.setWorldPosition({-1, 2, -1});
    EXPECT_NEAR(card.worldPosition().x, -1, 1e-5f);
    EXPECT_NEAR(card.worldPosition().y, 2, 1e-5f);
    Node& other = app->root().createChild("other");
    other.setLocalPosition({10, 0, 0});
    card.setParent(other);
    // A plain setParent keeps the local position that setWorldPosition worked out, so the card
    // lands at that offset from x = 10.
    EXPECT_NEAR(card.worldPosition().x, 10 + card.localPosition().x, 1e-5f);
}

// Lookups by class compare kinds, and still find a class that derives from a component class as that
// class; interfaces are found too.
TEST_F(SceneTest, ClassLookupsFindDerivedClassesAsTheirBase) {
    Node& plain = app->root().createChild("plain");
    plain.addComponent<engine::TextLabel>();
    Node& caption = app->root().createChild("caption");
    auto& derived = caption.addComponent<Caption>();
    auto& pressable = caption.addComponent<Pressable>();

    EXPECT_EQ(plain.getComponent<Caption>(), nullptr);
    EXPECT_EQ(caption.getComponent<engine::TextLabel>(), &derived);
    EXPECT_EQ(caption.getComponent<Caption>(), &derived);
    EXPECT_EQ(app->findFirstActive<Caption>(), &derived);
    EXPECT_EQ(app->findFirstActive<engine::PointerTarget>(), &pressable);
    // The plain label and the Caption both count as TextLabel, while the next lookup finds the
    // Caption alone.
    EXPECT_EQ(app->findAll<engine::TextLabel>(false).size(), 2u);
    EXPECT_EQ(app->findAll<Caption>(false).size(), 1u);

    Node& copy = Node::instantiate(caption, app->root());
    EXPECT_NE(copy.getComponent<Caption>(), nullptr) << "a copy keeps its class";
    EXPECT_EQ(app->findAll<engine::TextLabel>(false).size(), 3u);
}

// The first active component of a class is the first in tree order, whatever order they were added in.
TEST_F(SceneTest, FirstActiveIsTheFirstInTreeOrder) {
    Node& early = app->root().createChild("early");
    Node& inner = early.createChild("inner");
    Node& late = app->root().createChild("late");
    late.addComponent<Marker>().value = 3;
    inner.addComponent<Marker>().value = 2;
    early.addComponent<Marker>().value = 1;
    early.addComponent<Marker>().value = 4;
    // Tree order here gives 1 and 4 on early, then 2 on inner, then 3 on late, although 3 was
    // added first.
    EXPECT_EQ(app->findFirstActive<Marker>()->value, 1) << "a parent before its child, and the first on a node";

    early.setActive(false);
    EXPECT_EQ(app->findFirstActive<Marker>()->value, 3) << "an inactive node hides its subtree";
    early.setActive(true);
    Node& front = app->root().createChild("front");
    // The front node was created after late, so moving early beneath it puts the whole subtree
    // behind late.
    early.setParent(front);
    EXPECT_EQ(app->findFirstActive<Marker>()->value, 3) << "moved behind the late node";
    late.destroy();
    EXPECT_EQ(app->findFirstActive<Marker>()->value, 1) << "a node waiting to be destroyed is skipped";
    app->step(0.016);
    // Once the frame has run, the markers 1, 4 and 2 remain, and late's 3 is gone.
    EXPECT_EQ(app->findAll<Marker>(true).size(), 3u);
}

TEST_F(SceneTest, PointQueriesReturnLiveCollidersNearestFirst) {
    Node& cell = app->root().createChild("Space0");
    cell.setSize({2, 2});
    // Given no size, the collider covers the node's 2 by 2, reaching 1 from the centre. The card's
    // own 1 by 1 reaches only 0.5.
    cell.addComponent<engine::BoxCollider2D>();
    Node& card = cell.createChild("SA");
    card.setLocalPosition({0, 0, -0.1f});
    card.addComponent<engine::BoxCollider2D>(engine::Vec2{1, 1});
    Node& off = app->root().createChild("Off");
    // Its area would cover every point queried below, so a hit on it would show that inactive
    // nodes are not left out.
    off.setActive(false);
    off.setSize({10, 10});
    off.addComponent<engine::BoxCollider2D>();

    auto hits = app->overlapPoint({0.2f, 0.2f});
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0]->node().name(), "SA");
    EXPECT_EQ(hits[1]->node().name(), "Space0");
    // 0.9 is inside the cell's reach of 1 but outside the card's 0.5; 1.5 is outside both.
    EXPECT_EQ(app->overlapPoint({0.9f, 0.9f}).size(), 1u);
    EXPECT_TRUE(app->overlapPoint({1.5f, 0}).empty());
}

// At one depth the latest in tree order comes first (it is drawn on top), and follows the node when it moves.
TEST_F(SceneTest, PointQueriesAtOneDepthPutTheLatestInTreeOrderFirst) {
    const auto names = [&](engine::Vec2 at) {
        std::vector<std::string> hit;
        for (const auto* box : app->overlapPoint(at)) hit.push_back(box->node().name());
        return hit;
    };
    Node& a = app->root().createChild("A");
    a.setSize({2, 2});
    a.addComponent<engine::BoxCollider2D>();
    Node& b = app->root().createChild("B");
    b.setSize({2, 2});
    b.addComponent<engine::BoxCollider2D>();
    EXPECT_EQ(names({0, 0}), (std::vector<std::string>{"B", "A"}));

    // As a child of B, A now follows it in tree order, so the earlier result B, A turns round.
    a.setParent(b);
    a.addComponent<engine::BoxCollider2D>(engine::Vec2{1, 1});
    const auto hits = app->overlapPoint({0, 0});
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0], a.components()[0].get()) << "on one node, the first added first";
    EXPECT_EQ(hits[1], a.components()[1].get());
    EXPECT_EQ(hits[2]->node().name(), "B");

    // getComponent returns the first one added, the 2 by 2 box. The 1 by 1 box stays enabled, so A
    // is still hit, once.
    a.getComponent<engine::BoxCollider2D>()->setEnabled(false);
    EXPECT_EQ(names({0, 0}), (std::vector<std::string>{"A", "B"}));
    b.destroy();
    EXPECT_TRUE(app->overlapPoint({0, 0}).empty()) << "a node waiting to be destroyed takes its subtree along";
}

TEST_F(SceneTest, MainViewMapsTheDesignAreaOntoTenWorldUnits) {
    app->root().createChild("Main View").addComponent<engine::MainView>();
    EXPECT_EQ(app->screenToWorld({540, 960}), (Vec3{0, 0, 0}));
    // 1920 pixels span 10 units, 192 pixels to a unit, so the left edge is 540 / 192 = 2.8125
    // units from the centre. Screen y grows downwards and world y upwards, so the top is +5.
    EXPECT_EQ(app->screenToWorld({0, 0}), (Vec3{-540.0f * 10 / 1920, 5, 0}));
    const auto* view = app->findFirstActive<engine::MainView>();
    const engine::Vec2 back = view->worldToScreen({1, -2, 0});
    EXPECT_FLOAT_EQ(back.x, 540 + 192);
    // Two units below the centre are 2 * 192 = 384 pixels further down the screen.
    EXPECT_FLOAT_EQ(back.y, 960 + 384);
}

}  // namespace
