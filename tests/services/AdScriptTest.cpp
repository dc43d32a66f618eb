/*
 * Drives AdScript through its banner's life with a fake ad service, checking the calls it makes
 * and the lines it logs. The fakes append each call to one shared list, so the order across
 * service and banner can be compared as a whole. Nothing completes by itself: a test finishes the
 * pending AdCall or invokes a stored report handler, then steps the app where the script needs
 * frames to respond. Initialisation has to succeed before there is a banner to act on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/App.h"
#include "services/AdScript.h"

using services::AdCall;
using services::AdLoadError;
using services::AdProjectSettings;
using services::AdService;
using services::AdScript;
using services::AdServiceError;
using services::AdSubscription;
using services::BannerAd;
using services::BannerAnchor;
using services::BannerLoadFailure;
using services::BannerSize;
using services::ImpressionReport;
using services::InitializationOptions;
using Lines = std::vector<std::string>;

namespace {

// A service that writes down every call in order and holds each completion until the test finishes it,
// as a real service answers in a later frame.
struct Calls {
    std::vector<std::string> made;
    void add(std::string call) { made.push_back(std::move(call)); }
};

// Keeps the handlers it is given so that a test can fire them by hand. It writes to the service's
// list through a reference, so the service must outlive it.
class FakeBanner final : public BannerAd {
public:
    explicit FakeBanner(Calls& calls) : calls(calls) {}
    void subscribeRefreshed(Report report) override {
        calls.add("subscribe refreshed");
        refreshed = std::move(report);
    }
    void subscribeClicked(Report report) override {
        calls.add("subscribe clicked");
        clicked = std::move(report);
    }
    void subscribeLoaded(Report report) override {
        calls.add("subscribe loaded");
        loaded = std::move(report);
    }
    void subscribeFailedLoad(FailedLoadReport report) override {
        calls.add("subscribe failed load");
        failedLoad = std::move(report);
    }
    std::shared_ptr<AdCall> load() override {
        calls.add("load");
        // The call is handed back unfinished and also kept here, so the test decides later whether
        // the load succeeds or fails.
        loading = std::make_shared<AdCall>();
        return loading;
    }
    // Only recorded. Whether the banner object itself is let go is checked separately, through a
    // weak pointer.
    void release() override { calls.add("release"); }

    Calls& calls;
    Report refreshed, clicked, loaded;
    FailedLoadReport failedLoad;
    std::shared_ptr<AdCall> loading;
};

class FakeAdService final : public AdService {
public:
    std::shared_ptr<AdCall> initialize(const InitializationOptions& options) override {
        calls.add("initialize " + options.gameId);
        initializing = std::make_shared<AdCall>();
        return initializing;
    }
    std::shared_ptr<BannerAd> createBanner(const std::string& adUnitId, BannerSize size, BannerAnchor anchor,
                                           engine::Vec2 offset) override {
        // The size is cut to whole numbers, so the text reads 320x50 without decimals. The attempt
        // is recorded before a refusal can throw.
        calls.add("create " + adUnitId + " " + std::to_string(static_cast<int>(size.width)) + "x" +
                  std::to_string(static_cast<int>(size.height)) +
                  (anchor == BannerAnchor::topCenter ? " top centre" : " elsewhere") +
                  (offset.x == 0 && offset.y == 0 ? " no offset" : " offset"));
        if (refuseBanner) throw AdServiceError("no banner today");
        banner = std::make_shared<FakeBanner>(calls);
        return banner;
    }
    AdSubscription subscribeImpressions(ImpressionHandler handler) override {
        calls.add("subscribe impressions");
        // The caller receives the only owning pointer to the handler, so the weak pointer kept
        // here expires as soon as the caller drops its subscription.
        auto subscription = std::make_shared<ImpressionHandler>(std::move(handler));
        impressions = subscription;
        return subscription;
    }

    Calls calls;
    bool refuseBanner = false;
    std::shared_ptr<AdCall> initializing;
    std::shared_ptr<FakeBanner> banner;
    std::weak_ptr<ImpressionHandler> impressions;  // the controller holds the subscription
};

// A screen carrying a started AdScript on a device with the fake service.
struct Device {
    // The services are provided before the screen loads, so the script finds them when it starts.
    // The single step afterwards takes it as far as its initialize call, which stays pending.
    Device() : service(std::make_shared<FakeAdService>()), app(options()) {
        app.provide<AdService>(service);
        app.provide<AdProjectSettings>(std::make_shared<AdProjectSettings>(AdProjectSettings{"1234567", "unused"}));
        app.registerScreen("AdPermScene", [](engine::App&, engine::Node& root) {
            root.createChild("AdScript").addComponent<AdScript>()._androidAdUnitId = "Banner_Android";
        });
        // An empty screen to move to, so that tests can end the one carrying the script.
        app.registerScreen("Empty", [](engine::App&, engine::Node&) {});
        app.loadScreen("AdPermScene");
        app.step(0.016);
    }
    // Static because the constructor calls it while the members are still being initialised. The
    // log lines are kept because the tests compare them.
    static engine::AppOptions options() {
        engine::AppOptions o;
        o.logToStandardError = false;
        o.keepLogLines = true;
        return o;
    }
    void frames(int count = 3) {
        for (int i = 0; i < count; ++i) app.step(0.016);
    }
    // Initialises successfully and lets the controller set up and load its banner.
    FakeBanner& initialized() {
        // The banner exists only once the frames after the success have run. It must not have been
        // refused, as the pointer is followed unchecked.
        service->initializing->succeed();
        frames();
        return *service->banner;
    }
    // Takes the line count noted earlier and returns a copy of what came after it: with 2 lines
    // noted and 4 now, the last two.
    Lines logSince(std::size_t first) {
        const Lines& all = app.log().lines();
        return Lines(all.begin() + static_cast<std::ptrdiff_t>(first), all.end());
    }

    // Declared before the app so that it is destroyed after it, and the script can still reach the
    // service while the app shuts down.
    std::shared_ptr<FakeAdService> service;
    engine::App app;
};

TEST(AdScript, StartsAndInitialisesWithTheProjectsGameIdentifier) {
    Device device;
    EXPECT_EQ(device.app.log().lines(), Lines{"AdScript Start"});
    const AdScript& script = *device.app.findFirstActive<AdScript>();
    EXPECT_EQ(script.adUnitId, "Banner_Android");
    EXPECT_EQ(script.gameId, "1234567");
    EXPECT_EQ(device.service->calls.made, (std::vector<std::string>{"initialize 1234567"}));
    // Initialisation is still pending at this point, so there must be no banner yet.
    EXPECT_EQ(script.ad, nullptr);
}

// The whole list is compared, so an extra, missing or reordered call fails. All the subscriptions
// must come before the load, or an early report could be missed.
TEST(AdScript, OnSuccessCreatesTheStandardBannerAtTheTopSubscribesInOrderAndLoads) {
    Device device;
    device.initialized();
    EXPECT_EQ(device.service->calls.made, (std::vector<std::string>{
                                              "initialize 1234567",
                                              "create Banner_Android 320x50 top centre no offset",
                                              "subscribe refreshed",
                                              "subscribe clicked",
                                              "subscribe loaded",
                                              "subscribe failed load",
                                              "subscribe impressions",
                                              "load",
                                          }));
    EXPECT_NE(device.app.findFirstActive<AdScript>()->ad, nullptr);
}

TEST(AdScript, EachReportIsOnlyLogged) {
    Device device;
    FakeBanner& banner = device.initialized();
    // The pointer from lock() is gone after this line. The reference stays good because the script
    // still holds the subscription.
    const auto& impressions = *device.service->impressions.lock();
    struct Case {
        const char* name;
        std::function<void()> report;
        Lines expected;
    };
    // The JSON library keeps object keys sorted, so network comes before revenue in the expected
    // text, which is indented by two spaces. A report without data is written as null.
    const std::vector<Case> cases{
        {"loaded", [&] { banner.loaded(banner); }, {"Ad loaded"}},
        {"refreshed", [&] { banner.refreshed(banner); }, {"Refreshed ad"}},
        {"clicked", [&] { banner.clicked(banner); }, {"Ad has been clicked"}},
        {"failed load", [&] { banner.failedLoad(banner, AdLoadError{"No fill"}); }, {"Failed to load ad", "No fill"}},
        {"impression without data", [&] { impressions(ImpressionReport{"Banner_Android", std::nullopt}); },
         {"Impression event from ad unit id Banner_Android null"}},
        {"impression with data",
         [&] { impressions(ImpressionReport{"Banner_Android", nlohmann::json{{"network", "house"}, {"revenue", 0}}}); },
         {"Impression event from ad unit id Banner_Android {\n  \"network\": \"house\",\n  \"revenue\": 0\n}"}},
    };
    for (const Case& c : cases) {
        const std::size_t before = device.app.log().lines().size();
        // No frame is stepped between the report and the check, so the handler must log at once.
        c.report();
        EXPECT_EQ(device.logSince(before), c.expected) << c.name;
    }
}

TEST(AdScript, AFailedInitialisationIsLoggedLeavesNoBannerAndIsNotRetried) {
    Device device;
    device.service->initializing->fail(std::make_exception_ptr(AdServiceError("Game ID is not numeric")));
    // 120 frames of 0.016 s are 1.92 s of app time, in which a retry would show up as a second
    // initialize call.
    device.frames(120);
    EXPECT_EQ(device.app.log().lines(), (Lines{"AdScript Start", "Initialization Failed: Game ID is not numeric"}));
    EXPECT_EQ(device.service->calls.made, (std::vector<std::string>{"initialize 1234567"}));
    EXPECT_EQ(device.app.findFirstActive<AdScript>()->ad, nullptr);
}

TEST(AdScript, AnErrorSettingUpTheBannerIsAFailedInitialisation) {
    Device device;
    // The service initialises well but createBanner throws, and the error must end in the same log
    // line as a failed initialisation.
    device.service->refuseBanner = true;
    device.service->initializing->succeed();
    device.frames();
    EXPECT_EQ(device.app.log().lines(), (Lines{"AdScript Start", "Initialization Failed: no banner today"}));
}

TEST(AdScript, ALoadFailureIsReportedOnceAndAbsorbedBySteppingOn) {
    Device device;
    FakeBanner& banner = device.initialized();
    const std::size_t before = device.app.log().lines().size();
    // The service reports the failure both ways: as the report and as the load's error.
    banner.failedLoad(banner, AdLoadError{"No fill"});
    // This second signal must add no line of its own: the two expected below both come from the
    // report above.
    banner.loading->fail(std::make_exception_ptr(BannerLoadFailure("No fill")));
    EXPECT_NO_THROW(device.frames());
    EXPECT_EQ(device.logSince(before), (Lines{"Failed to load ad", "No fill"}));
    EXPECT_EQ(device.service->calls.made.back(), "load");  // nothing retried
}

TEST(AdScript, AnyOtherLoadErrorEndsTheLoadWithoutReachingTheGame) {
    Device device;
    FakeBanner& banner = device.initialized();
    // Unlike a BannerLoadFailure, this error has no report to go with it, so it must leave a
    // warning in the log instead of vanishing.
    banner.loading->fail(std::make_exception_ptr(std::runtime_error("socket closed")));
    EXPECT_NO_THROW(device.frames());
    EXPECT_EQ(device.app.log().lines().back(), "warning: The banner's load ended with an error: socket closed");
}

TEST(AdScript, DisposeReleasesTheBannerOnceWhenTheScreenEnds) {
    Device device;
    device.initialized();
    const std::weak_ptr<FakeBanner> banner = device.service->banner;
    // Drops the fake service's own share of the banner, so that expired() below tells whether the
    // script let go of it too.
    device.service->banner.reset();
    device.app.loadScreen("Empty");
    device.frames(1);
    EXPECT_EQ(device.service->calls.made.back(), "release");
    // The check on the last call would also pass after two releases, so they are counted.
    EXPECT_EQ(std::count(device.service->calls.made.begin(), device.service->calls.made.end(), "release"), 1);
    EXPECT_TRUE(banner.expired());
    EXPECT_TRUE(device.service->impressions.expired()) << "the impression subscription ends with the controller";
}

TEST(AdScript, DisposeWithoutABannerDoesNothing) {
    Device device;
    // Called by hand while initialisation is still pending, so there is nothing to release.
    device.app.findFirstActive<AdScript>()->Dispose();
    device.app.loadScreen("Empty");
    device.frames(1);
    device.service->initializing->succeed();  // arrives after the screen has gone
    device.frames();
    // A late success must not create a banner for a screen that has ended, so the first call stays
    // the only one.
    EXPECT_EQ(device.service->calls.made, (std::vector<std::string>{"initialize 1234567"}));
}

}  // namespace
