#include <gtest/gtest.h>

#include "engine/App.h"
#include "Recorder.h"
#include "tests/support/QuietDevice.h"

using engine::App;
using engine::AppOptions;
using engine::Node;
using Journal = std::vector<std::string>;

namespace {

// [Lifecycle] The order a game developer relies on, over the life of two nodes.
TEST(Lifecycle, OrderOfCallsOverAComponentsLife) {
    Journal journal;  // outlives the device, which reports to it as it ends
    App app(test::quietOptions());
    app.registerScreen("Test", [&](App&, Node& root) {
        Node& parent = root.createChild("parent");
        parent.addComponent<test::Recorder>(journal, "parent");
        Node& kid = parent.createChild("kid");
        kid.addComponent<test::Recorder>(journal, "kid");
    });
    app.loadScreen("Test");
    EXPECT_EQ(journal, (Journal{"parent:enable", "kid:enable"}));

    journal.clear();
    app.step(0.016);
    app.step(0.016);
    EXPECT_EQ(journal, (Journal{"parent:start", "kid:start", "parent:update", "kid:update", "parent:update",
                                "kid:update"}));

    journal.clear();
    Node* parent = app.findNode("parent");
    parent->setActive(false);
    app.step(0.016);  // nothing runs for an inactive subtree
    parent->setActive(true);
    EXPECT_EQ(journal, (Journal{"parent:disable", "kid:disable", "parent:enable", "kid:enable"}));

    journal.clear();
    parent->destroy();
    EXPECT_EQ(app.findNode("parent"), nullptr) << "lookups skip a node waiting to be destroyed";
    EXPECT_TRUE(journal.empty()) << "destroy waits for the end of the frame";
    app.step(0.016);
    EXPECT_EQ(journal, (Journal{"parent:disable", "parent:destroy", "kid:disable", "kid:destroy"}))
        << "a node waiting to be destroyed gets no more updates";
}

TEST(Lifecycle, StartWaitsUntilTheComponentIsLive) {
    Journal journal;  // outlives the device, which reports to it as it ends
    App app(test::quietOptions());
    app.registerScreen("Test", [&](App&, Node& root) {
        Node& hidden = root.createChild("hidden");
        hidden.setActive(false);
        hidden.addComponent<test::Recorder>(journal, "hidden");
    });
    app.loadScreen("Test");
    app.step(0.016);
    EXPECT_TRUE(journal.empty());

    app.findNode("hidden", true)->setActive(true);
    app.step(0.016);
    EXPECT_EQ(journal, (Journal{"hidden:enable", "hidden:start", "hidden:update"}));
}

TEST(Lifecycle, DisabledComponentKeepsItsNodeButStopsUpdating) {
    Journal journal;  // outlives the device, which reports to it as it ends
    App app(test::quietOptions());
    app.registerScreen("Test", [&](App&, Node& root) {
        root.createChild("n").addComponent<test::Recorder>(journal, "r");
    });
    app.loadScreen("Test");
    app.step(0.016);
    auto* recorder = app.findFirstActive<test::Recorder>();
    journal.clear();
    recorder->setEnabled(false);
    app.step(0.016);
    recorder->setEnabled(true);
    app.step(0.016);
    EXPECT_EQ(journal, (Journal{"r:disable", "r:enable", "r:update"}));
}

// Runs what a test gives it at its start and at its updates.
class Trigger : public engine::Behaviour<Trigger> {
public:
    std::function<void()> atStart;
    std::function<void()> atUpdate;

protected:
    void onStart() override {
        if (atStart) atStart();
    }
    void onUpdate() override {
        if (atUpdate) atUpdate();
    }
};

// [Order] Starts and updates go in tree order, whatever order the components became live in: a few at a
// time (a card's controls) and many (a screen being built).
TEST(Lifecycle, StartsAndUpdatesFollowTheTree) {
    for (const int count : {3, 12}) {
        SCOPED_TRACE(std::to_string(count) + " components");
        Journal journal;
        App app(test::quietOptions());
        std::vector<Node*> nodes;
        app.registerScreen("Test", [&](App&, Node& root) {
            Node& holder = root.createChild("holder");
            for (int i = 0; i < count; ++i) nodes.push_back(&holder.createChild("n" + std::to_string(i)));
            root.createChild("tail");
        });
        app.loadScreen("Test");
        for (int i = count - 1; i >= 0; --i) nodes[static_cast<std::size_t>(i)]->addComponent<test::Recorder>(journal, std::to_string(i));
        journal.clear();
        app.step(0.016);
        Journal expected;
        for (const char* step : {"start", "update"})
            for (int i = 0; i < count; ++i) expected.push_back(std::to_string(i) + ":" + step);
        EXPECT_EQ(journal, expected);

        // The first node moves to the end of the tree, and updates after the others from then on.
        nodes[0]->setParent(*app.findNode("tail"));
        journal.clear();
        app.step(0.016);
        ASSERT_EQ(journal.size(), static_cast<std::size_t>(count));
        EXPECT_EQ(journal.front(), "1:update");
        EXPECT_EQ(journal.back(), "0:update");
    }
}

// [Start] A component made live by another's start starts in the same frame, before any update; one made
// live by an update starts in the next frame; one whose node is destroyed before its first frame never starts.
TEST(Lifecycle, WhenComponentsMadeLiveDuringAFrameStart) {
    Journal journal;
    App app(test::quietOptions());
    Trigger* trigger = nullptr;
    app.registerScreen("Test", [&](App&, Node& root) {
        trigger = &root.createChild("trigger").addComponent<Trigger>();
        for (const char* name : {"byStart", "byUpdate", "doomed"}) {
            Node& hidden = root.createChild(name);
            hidden.setActive(false);
            hidden.addComponent<test::Recorder>(journal, name);
        }
    });
    app.loadScreen("Test");
    trigger->atStart = [&] { app.findNode("byStart", true)->setActive(true); };
    trigger->atUpdate = [&] {
        app.findNode("byUpdate", true)->setActive(true);
        trigger->atUpdate = nullptr;
    };
    app.step(0.016);
    EXPECT_EQ(journal, (Journal{"byStart:enable", "byStart:start", "byUpdate:enable", "byStart:update"}));

    journal.clear();
    Node* doomed = app.findNode("doomed", true);
    doomed->setActive(true);
    doomed->destroy();
    app.step(0.016);
    EXPECT_EQ(journal, (Journal{"doomed:enable", "byUpdate:start", "byStart:update", "byUpdate:update",
                                "doomed:disable", "doomed:destroy"}));
}

// [Screens] A load takes effect after the frame; every object of the old screen ends first.
TEST(Lifecycle, ScreenLoadEndsTheOldScreenAfterTheFrame) {
    Journal journal;  // outlives the device, which reports to it as it ends
    App app(test::quietOptions());
    app.registerScreen("A", [&](App&, Node& root) { root.createChild("a").addComponent<test::Recorder>(journal, "a"); });
    app.registerScreen("B", [&](App&, Node& root) { root.createChild("b").addComponent<test::Recorder>(journal, "b"); });
    app.loadScreen("A");
    app.step(0.016);
    journal.clear();

    app.loadScreen("B");
    EXPECT_TRUE(app.screenLoadPending());
    EXPECT_EQ(app.activeScreenName(), "A");
    app.step(0.016);
    EXPECT_EQ(app.activeScreenName(), "B");
    EXPECT_EQ(journal, (Journal{"a:update", "a:disable", "a:destroy", "b:enable"}));
    EXPECT_EQ(app.findNode("a"), nullptr);

    app.loadScreen("Nowhere");
    app.step(0.016);
    EXPECT_EQ(app.activeScreenName(), "B") << "an unknown screen name leaves the screen as it is";
    EXPECT_TRUE(app.log().contains("warning: No screen named \"Nowhere\"; staying on \"B\""));
}

// [Screens] Two loads asked for in one frame both happen, in order: the first screen starts before the
// second replaces it (a restart goes through an empty screen and back).
TEST(Lifecycle, LoadsAskedForTogetherAreDoneInTurn) {
    Journal journal;
    App app(test::quietOptions());
    app.registerScreen("A", [&](App&, Node& root) { root.createChild("a").addComponent<test::Recorder>(journal, "a"); });
    app.registerScreen("B", [&](App&, Node& root) { root.createChild("b").addComponent<test::Recorder>(journal, "b"); });
    app.loadScreen("A");
    app.step(0.016);
    journal.clear();

    app.loadScreen("B");
    app.loadScreen("B");
    app.loadScreen("A");
    app.step(0.016);
    EXPECT_EQ(app.activeScreenName(), "B");
    EXPECT_TRUE(app.screenLoadPending());
    app.step(0.016);
    EXPECT_EQ(app.activeScreenName(), "A");
    EXPECT_FALSE(app.screenLoadPending());
    EXPECT_EQ(journal, (Journal{"a:update", "a:disable", "a:destroy", "b:enable", "b:start", "b:update", "b:disable",
                                "b:destroy", "a:enable"}));
}

// [Devices] Two devices in one process share nothing.
TEST(Lifecycle, TwoAppsRunSideBySide) {
    AppOptions first = test::quietOptions();
    first.seed = 1;
    AppOptions second = test::quietOptions();
    second.seed = 1;
    App a(first);
    App b(second);
    a.prefs().setInt("k", 1);
    EXPECT_EQ(b.prefs().getInt("k"), 0);
    EXPECT_EQ(a.random().nextBits(), b.random().nextBits()) << "equal seeds, equal sequences";
    a.step(0.5);
    EXPECT_DOUBLE_EQ(a.clock().time, 0.5);
    EXPECT_DOUBLE_EQ(b.clock().time, 0.0);
}

}  // namespace
