/*
 * Checks when a finished game asks for a store review and how the request runs through the store's
 * two delayed answers. finishGame sets the stored game count and calls RequestReviewFlow,
 * FakeStore queues the completions it is given, and the test calls them by hand to play a success,
 * an error or a late answer. Exact log lines show how far each request went.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/App.h"
#include "menus/PreferenceKeys.h"
#include "services/ReviewRequest.h"

using services::ReviewFlowRequest;
using services::ReviewInfo;
using services::ReviewRequest;
using services::StoreReview;
using Lines = std::vector<std::string>;

namespace {

// A store that holds each completion until the test delivers it, as a real store answers later.
class FakeStore : public StoreReview {
public:
    // Nothing is answered here: the flow stands still until the test calls the stored completion.
    void requestReviewFlow(FlowRequested completed) override { requested.push_back(std::move(completed)); }
    void launchReviewFlow(const ReviewInfo& info, FlowLaunched completed) override {
        // Keeps the token so a test can tell that the info from the first answer was the one
        // passed to the launch.
        launchedWith.push_back(info.token);
        launched.push_back(std::move(completed));
    }
    std::vector<FlowRequested> requested;
    std::vector<FlowLaunched> launched;
    std::vector<std::string> launchedWith;
};

// A game screen holding a started ReviewRequest on a device of the given platform.
struct Device {
    // Passing nullptr gives a device with no store client, since the provide call below is then
    // skipped.
    explicit Device(std::string platform, std::shared_ptr<FakeStore> fakeStore = std::make_shared<FakeStore>())
        : store(std::move(fakeStore)), app(options(std::move(platform))) {
        if (store) app.provide<StoreReview>(store);
        app.registerScreen("AdPermScene", [](engine::App&, engine::Node& root) {
            root.createChild("ReviewRequest").addComponent<ReviewRequest>();
        });
        app.loadScreen("AdPermScene");
        // One frame lets the component start, so reviewManager has been settled before a test
        // reads it.
        app.step(0.016);
        // The screen's node owns the component, so this pointer must not be used once another
        // screen has replaced it.
        review = app.findFirstActive<ReviewRequest>();
        app.log().clearLines();
    }
    static engine::AppOptions options(std::string platform) {
        engine::AppOptions o;
        o.logToStandardError = false;
        o.keepLogLines = true;
        o.platformName = std::move(platform);
        return o;
    }
    // Clears the log just before the request, so a test sees the lines of that request alone.
    // Completions held by the store are not cleared and add up from call to call.
    void finishGame(std::int32_t totalGameCount) {
        app.prefs().setInt(menus::prefs::totalGameCount, totalGameCount);
        app.log().clearLines();
        review->RequestReviewFlow();
    }

    std::shared_ptr<FakeStore> store;
    engine::App app;
    ReviewRequest* review = nullptr;
};

// [Review] Every fifth game asks; elsewhere than Android the count is only checked and logged.
TEST(ReviewRequest, DesktopChecksTheCadenceAndGoesNoFurther) {
    Device desktop("Linux");
    EXPECT_EQ(desktop.review->reviewManager, nullptr) << "only Android takes the store's client";

    struct Case {
        std::int32_t count;
        bool asks;
    };
    // 5 and 10 are multiples of five and ask. 0 is one as well but must not ask, so the remainder
    // alone does not decide.
    for (const Case c : {Case{4, false}, Case{5, true}, Case{6, false}, Case{10, true}, Case{0, false}}) {
        desktop.finishGame(c.count);
        Lines expected{"Checking if should show review request: " + std::to_string(c.count)};
        if (c.asks) expected.push_back("Requesting Review");
        EXPECT_EQ(desktop.app.log().lines(), expected) << "count " << c.count;
    }
    EXPECT_TRUE(desktop.store->requested.empty());

    // A second app is needed because the first already has a count in its preferences.
    engine::App fresh(Device::options("Linux"));
    fresh.registerScreen("S",
                         [](engine::App&, engine::Node& root) { root.createChild("r").addComponent<ReviewRequest>(); });
    fresh.loadScreen("S");
    fresh.step(0.016);
    fresh.findFirstActive<ReviewRequest>()->RequestReviewFlow();
    EXPECT_TRUE(fresh.log().contains("Checking if should show review request: 0")) << "an absent count reads 0";
}

TEST(ReviewRequest, AndroidRequestsThenLaunchesTheFlow) {
    Device phone("Android");
    ASSERT_EQ(phone.review->reviewManager, phone.store.get());

    // Four games are not yet due, so the store must not be called even on Android.
    phone.finishGame(4);
    EXPECT_TRUE(phone.store->requested.empty());

    phone.finishGame(5);
    EXPECT_EQ(phone.app.log().lines(),
              (Lines{"Checking if should show review request: 5", "Requesting Review", "Requesting Review Android"}));
    ASSERT_EQ(phone.store->requested.size(), 1u);

    phone.app.log().clearLines();
    // Plays a successful answer: it carries an info and an empty error. The launch follows within
    // this same call, so it can be checked on the next line.
    phone.store->requested[0](ReviewFlowRequest{ReviewInfo{"flow-1"}, ""});
    EXPECT_EQ(phone.store->launchedWith, Lines{"flow-1"});
    ASSERT_EQ(phone.store->launched.size(), 1u);
    // An empty optional means the launch ended without an error.
    phone.store->launched[0](std::nullopt);
    EXPECT_EQ(phone.app.log().lines(), (Lines{"Requesting Review Android 1", "Requesting Review Android 2",
                                              "Requesting Review Android 3", "Should be done with review"}));
}

TEST(ReviewRequest, AndroidStoreErrorsAreOnlyLogged) {
    Device phone("Android");
    // Both 10 and 15 are due, which leaves two requests waiting: one to fail and one to succeed.
    phone.finishGame(10);
    phone.finishGame(15);
    ASSERT_EQ(phone.store->requested.size(), 2u);

    phone.app.log().clearLines();
    phone.store->requested[0](ReviewFlowRequest{std::nullopt, "NETWORK_ERROR"});
    EXPECT_EQ(phone.app.log().lines(),
              (Lines{"Requesting Review Android 1",
                     "Failed to show review prompt: ReviewFlowRequest(failed: NETWORK_ERROR)"}));
    // A failed request must end there, without going on to the launch.
    EXPECT_TRUE(phone.store->launched.empty());

    phone.app.log().clearLines();
    phone.store->requested[1](ReviewFlowRequest{ReviewInfo{"flow-2"}, ""});
    // Index 0, because the failed request never added a launch.
    phone.store->launched.at(0)(std::string("PLAY_STORE_NOT_FOUND"));
    EXPECT_EQ(phone.app.log().lines().back(), "Failed in launch review");
}

TEST(ReviewRequest, AnswersThatArriveAfterTheScreenHasGoneAreStillLogged) {
    Device phone("Android");
    phone.finishGame(5);
    phone.app.registerScreen("MainMenu", [](engine::App&, engine::Node&) {});
    phone.app.loadScreen("MainMenu");
    phone.app.step(0.016);
    // Makes sure the component has really gone before the answers arrive; otherwise the test would
    // prove nothing.
    ASSERT_EQ(phone.app.findFirstActive<ReviewRequest>(), nullptr);

    // Both completions run without their component, so they must not depend on it.
    phone.store->requested.at(0)(ReviewFlowRequest{ReviewInfo{"late"}, ""});
    phone.store->launched.at(0)(std::nullopt);
    EXPECT_EQ(phone.app.log().lines().back(), "Should be done with review");
}

TEST(ReviewRequest, AndroidWithoutAStoreClientRaisesForTheCallerToLog) {
    Device phone("Android", nullptr);
    ASSERT_EQ(phone.review->reviewManager, nullptr);
    phone.app.prefs().setInt(menus::prefs::totalGameCount, 4);
    EXPECT_NO_THROW(phone.review->RequestReviewFlow()) << "no prompt is due, so no client is needed";
    // With 5 the prompt is due and the missing client matters: the exception leaves
    // RequestReviewFlow and is the caller's to handle.
    phone.app.prefs().setInt(menus::prefs::totalGameCount, 5);
    EXPECT_THROW(phone.review->RequestReviewFlow(), std::runtime_error);
}

}  // namespace
