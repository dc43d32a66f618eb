/*
 * Shows the game's own banners on the screen and reports loads, refreshes, clicks and impressions
 * about them. Work asked of the service is queued and run by a frame hook, so the caller gets its
 * call object before that call completes. A banner's load reads the lists and builds a node whose
 * view component then drives it: the view's timer asks for refreshes, its per-frame check
 * re-places the node, and its button passes on clicks. Banner and view hold plain pointers to each
 * other, and whichever goes first clears the other's. Initialisation must have succeeded before a
 * banner can be created.
 */
#include "services/HouseAds.h"

#include <algorithm>
#include <cctype>

#include "engine/BoxCollider2D.h"
#include "engine/Button.h"
#include "engine/MainView.h"
#include "engine/Node.h"
#include "engine/Picture.h"
#include "engine/TextLabel.h"

namespace services {

namespace {

// Limits the length of the text only; the digits are never converted to a number here, so no value
// can overflow.
constexpr std::size_t maxGameIdDigits = 20;
constexpr float bannerTextSize = 40;  // design pixels
constexpr float bannerTextMargin = 24;
// In front of every element of a screen: a native banner view lies over the game's whole surface.
constexpr float inFrontOfView = 0.5f;

class HouseBannerAd;

// The node that shows a banner. It belongs to the screen, so it ends with it; it tells its banner when.
class HouseBannerView final : public engine::Behaviour<HouseBannerView> {
public:
    // Not owned. It is cleared by the banner's takeDown or by the view's own onDestroy, so every
    // use checks it first.
    HouseBannerAd* banner = nullptr;  // = none // once the banner is released or gone
    double refreshSeconds = 60;

protected:
    void onStart() override;
    void onUpdate() override;
    void onDestroy() override;

private:
    engine::Task refreshEvery();
};

// Must be held by a shared_ptr, as createBanner does: load takes a weak reference to it, and the
// methods that run callbacks take a strong one.
class HouseBannerAd final : public BannerAd, public std::enable_shared_from_this<HouseBannerAd> {
public:
    HouseBannerAd(HouseAdService& service, std::string adUnitId, BannerSize size, BannerAnchor anchor, engine::Vec2 offset)
        : service(service), adUnitId(std::move(adUnitId)), size(size), anchor(anchor), offset(offset) {}
    // The node belongs to the screen and can outlive the banner, so it is taken down here before
    // its view is left with a dangling pointer.
    ~HouseBannerAd() override { takeDown(); }

    void subscribeRefreshed(Report report) override { refreshedReports.push_back(std::move(report)); }
    void subscribeClicked(Report report) override { clickedReports.push_back(std::move(report)); }
    void subscribeLoaded(Report report) override { loadedReports.push_back(std::move(report)); }
    void subscribeFailedLoad(FailedLoadReport report) override { failedLoadReports.push_back(std::move(report)); }

    std::shared_ptr<AdCall> load() override {
        if (released) throw AdServiceError("The banner has been released");
        auto call = std::make_shared<AdCall>();
        // The queued step holds the banner weakly, so a pending load does not keep it alive, but
        // holds the call strongly: if the banner is gone by the next frame, the call still
        // completes, with a failure.
        service.later([weak = weak_from_this(), call] {
            if (const auto self = weak.lock())
                self->finishLoad(*call);
            else
                call->fail(std::make_exception_ptr(BannerLoadFailure("The banner was released before it loaded")));
        });
        return call;
    }

    void release() override {
        released = true;
        takeDown();
    }

    // [From the view]
    void refresh() {
        if (released) return;
        // A report may drop the last outside reference to the banner; this one keeps it alive
        // until the method returns.
        const auto keep = shared_from_this();
        HouseBannerList found = readLists();
        // An empty result keeps the previous list. A refresh comes from a view, which exists only
        // after a load found a banner, so the list is not empty and the modulo below is defined.
        if (!found.banners.empty()) banners = std::move(found.banners);
        // Wraps at the end of the list and also copes with a list that has become shorter: with
        // next at 3 and 2 banners left, index 1 is shown and next becomes 2, which wraps to 0 at
        // the following refresh.
        next = next % banners.size();
        show(banners[next++]);
        for (const Report& report : refreshedReports) report(*this);
        reportImpression();
    }
    void clicked() {
        if (released || shownIndex >= banners.size()) return;
        const HouseBanner& banner = banners[shownIndex];
        const auto& openPlace = service.settings().openPlace;
        // A banner with no link, and no place that can be opened, ignores the press without
        // reporting a click. When a banner has both, the link wins.
        if (!banner.link && !(banner.place && openPlace)) return;
        const auto keep = shared_from_this();
        if (banner.link) service.device().openLink(*banner.link);
        else openPlace(*banner.place);
        for (const Report& report : clickedReports) report(*this);
    }
    // Puts the banner's node at its anchor, at the size it has in pixels of the design area, as the design
    // area is now (a wide window turns it on its side).
    void placeNode() {
        // Converts density-independent units to pixels, then to world units. With density 2, a
        // height of 50, 0.01 world units per pixel and a screen 1000 pixels high, the banner is
        // 100 pixels high, halfScreen is 5 and halfBanner 0.5, so at the top its centre lies 4.5
        // above the view's centre. A positive offset.y moves it inward from either edge.
        if (node == nullptr) return;
        engine::App& app = service.device();
        const engine::MainView* mainView = app.findFirstActive<engine::MainView>();
        if (mainView == nullptr) return;
        const float density = app.screenDensity();
        const float perPixel = mainView->worldUnitsPerPixel();
        const engine::Vec2 pixels{size.width * density, size.height * density};
        const engine::Vec3 centre = mainView->node().worldPosition();
        const float halfScreen = app.screenSize().y / 2 * perPixel;
        const float halfBanner = pixels.y / 2 * perPixel;
        const float y = anchor == BannerAnchor::topCenter
                            ? centre.y + halfScreen - halfBanner - offset.y * density * perPixel
                            : centre.y - halfScreen + halfBanner + offset.y * density * perPixel;
        node->setLocalPosition({centre.x + offset.x * density * perPixel, y, centre.z + inFrontOfView});
        // The node's size is set in pixels, so this scale brings it to world units.
        node->setLocalScale({perPixel, perPixel, 1});
        // Recorded only after a real placement: while the screen has no main view,
        // placedForTheScreen can stay false and the view tries again in the next frame.
        placedFor = app.screenSize();
    }

    bool placedForTheScreen() const {
        const engine::Vec2 now = service.device().screenSize();
        return now.x == placedFor.x && now.y == placedFor.y;
    }

    // Called when the screen destroys the node. With the pointers cleared, a later load builds a
    // new node instead of using the old one.
    void viewGone() {
        view = nullptr;
        node = nullptr;
    }

private:
    HouseBannerList readLists() {
        HouseBannerList found = loadHouseBanners(service.settings().bannerFolders);
        for (const std::string& problem : found.problems) service.device().log().warning(problem);
        return found;
    }

    void finishLoad(AdCall& call) {
        // The banner may have been released between load and this frame while someone still held
        // it, so the weak reference alone does not settle it.
        if (released) {
            call.fail(std::make_exception_ptr(BannerLoadFailure("The banner was released before it loaded")));
            return;
        }
        const auto keep = shared_from_this();
        HouseBannerList found = readLists();
        if (found.banners.empty()) {
            failLoad(call, "No house banner to show: no usable " + std::string(houseBannerFileName) +
                               " in the profile's or the install's ads folder");
            return;
        }
        // The list is stored before show is called, because show works out the index from the
        // banner's address within this vector.
        banners = std::move(found.banners);
        next = 0;
        // show throws when it has to make a node and the screen has no main view; that becomes a
        // failed load like the one above.
        try {
            show(banners[next++]);
        } catch (const AdServiceError& error) {
            failLoad(call, error.what());
            return;
        }
        // Subscribers hear of the load first, then of the impression, and the call succeeds last.
        for (const Report& report : loadedReports) report(*this);
        reportImpression();
        call.succeed();
    }

    void failLoad(AdCall& call, const std::string& message) {
        for (const FailedLoadReport& report : failedLoadReports) report(*this, AdLoadError{message});
        call.fail(std::make_exception_ptr(BannerLoadFailure(message)));
    }

    void reportImpression() {
        // A loaded or refreshed report that ran just before may have released the banner; then no
        // impression is counted.
        if (released) return;
        const HouseBanner& banner = banners[shownIndex];
        nlohmann::json data = {{"network", "house"},
                               {"adUnitId", adUnitId},
                               {"format", "banner"},
                               {"creative", shownIndex + 1},
                               {"text", banner.text},
                               {"clickable", banner.link.has_value() || banner.place.has_value()},
                               {"revenue", 0}};
        service.reportImpression(ImpressionReport{adUnitId, std::move(data)});
    }

    // Puts `banner` on the screen, making the node the first time.
    void show(const HouseBanner& banner) {
        if (node == nullptr) makeNode();
        shownIndex = static_cast<std::size_t>(&banner - banners.data());
        node->getComponent<engine::Picture>()->tint = banner.background;
        auto* label = node->findChild("Text")->getComponent<engine::TextLabel>();
        label->text = banner.text;
        label->color = banner.foreground;
    }

    void makeNode() {
        engine::App& app = service.device();
        const engine::MainView* mainView = app.findFirstActive<engine::MainView>();
        // Checked before anything is created, so a failure leaves no half-built node behind.
        if (mainView == nullptr) throw AdServiceError("The screen has no view to show a banner in");
        const float density = app.screenDensity();
        const engine::Vec2 pixels{size.width * density, size.height * density};

        engine::Node& banner = app.root().createChild("AdBanner");
        banner.setSize(pixels);
        auto& picture = banner.addComponent<engine::Picture>();
        picture.fillWhenEmpty = true;
        banner.addComponent<engine::BoxCollider2D>();
        banner.addComponent<engine::Button>();
        engine::Node& text = banner.createChild("Text");
        // The margin is taken off both sides: a banner 640 pixels wide leaves 592 for the text.
        text.setSize({pixels.x - 2 * bannerTextMargin, pixels.y});
        auto& label = text.addComponent<engine::TextLabel>("", bannerTextSize);
        label.bold = true;
        auto& shown = banner.addComponent<HouseBannerView>();
        shown.banner = this;
        shown.refreshSeconds = service.settings().refreshSeconds;
        // Captures the view, which sits on the same node as the button, rather than the banner,
        // which may go earlier; the view's pointer tells whether it is still there.
        banner.getComponent<engine::Button>()->onClick = [&shown] {
            if (shown.banner != nullptr) shown.banner->clicked();
        };
        node = &banner;
        view = &shown;
        // Needs `node` set first, since placeNode returns at once without it.
        placeNode();
    }

    void takeDown() {
        // Detaching the view first keeps its onDestroy from calling back into a banner that may be
        // in its destructor. Calling takeDown again does nothing, as both pointers are then null.
        if (view != nullptr) view->banner = nullptr;
        if (node != nullptr && !node->isPendingDestroy()) node->destroy();
        view = nullptr;
        node = nullptr;
    }

    // A plain reference: the service must still exist whenever the banner loads, refreshes or is
    // clicked.
    HouseAdService& service;
    const std::string adUnitId;
    const BannerSize size;
    const BannerAnchor anchor;
    const engine::Vec2 offset;
    std::vector<Report> refreshedReports;
    std::vector<Report> clickedReports;
    std::vector<Report> loadedReports;
    std::vector<FailedLoadReport> failedLoadReports;

    std::vector<HouseBanner> banners;
    // May equal the list's size after the last banner; refresh wraps it before use.
    std::size_t next = 0;        // the banner the next refresh shows
    std::size_t shownIndex = 0;  // the banner on the screen
    engine::Node* node = nullptr;
    engine::Vec2 placedFor{};  // the design area the node was placed in
    HouseBannerView* view = nullptr;
    bool released = false;
};

void HouseBannerView::onStart() { startTask(refreshEvery()); }

// Checked every frame, so a resized window moves the banner at once instead of at the next
// refresh.
void HouseBannerView::onUpdate() {
    if (banner != nullptr && !banner->placedForTheScreen()) banner->placeNode();
}

void HouseBannerView::onDestroy() {
    if (banner != nullptr) banner->viewGone();
    banner = nullptr;
}

engine::Task HouseBannerView::refreshEvery() {
    for (;;) {
        // Waits before the first refresh, so the banner shown by the load stays for a full period.
        co_await engine::waitRealSeconds(refreshSeconds);
        if (banner != nullptr) banner->refresh();
    }
}

}  // namespace

// Compares characters directly, which does not depend on the locale. "123" passes; an empty text,
// "12a" and 21 digits do not.
bool isAdGameId(const std::string& gameId) {
    return !gameId.empty() && gameId.size() <= maxGameIdDigits &&
           std::all_of(gameId.begin(), gameId.end(), [](char c) { return c >= '0' && c <= '9'; });
}

HouseAdService::HouseAdService(engine::App& app, HouseAdSettings settings)
    : app(app),
      config(std::move(settings)),
      impressionHandlers(std::make_shared<std::map<std::uint64_t, ImpressionHandler>>()) {
    hook = app.addFrameHook([this] { deliver(); });
}

// The hook captures this object, so it must be removed before the object goes.
HouseAdService::~HouseAdService() { app.removeFrameHook(hook); }

std::shared_ptr<AdCall> HouseAdService::initialize(const InitializationOptions& options) {
    auto call = std::make_shared<AdCall>();
    const bool usable = isAdGameId(options.gameId);
    const bool absent = options.gameId.empty();
    // The checks are made beforehand and captured as flags, because `options` is a reference that
    // may no longer be valid when the step runs.
    later([this, call, usable, absent] {
        if (!usable) {
            call->fail(std::make_exception_ptr(AdServiceError(
                absent ? "No game identifier is set for the ad service"
                       : "The ad service's game identifier must be 1 to 20 decimal digits")));
            return;
        }
        initialized = true;
        call->succeed();
    });
    return call;
}

std::shared_ptr<BannerAd> HouseAdService::createBanner(const std::string& adUnitId, BannerSize size, BannerAnchor anchor,
                                                       engine::Vec2 offset) {
    if (!initialized) throw AdServiceError("The ad service is not initialised");
    if (adUnitId.empty()) throw AdServiceError("A banner needs an ad unit identifier");
    return std::make_shared<HouseBannerAd>(*this, adUnitId, size, anchor, offset);
}

AdSubscription HouseAdService::subscribeImpressions(ImpressionHandler handler) {
    const std::uint64_t id = nextHandlerId++;
    impressionHandlers->emplace(id, std::move(handler));
    std::weak_ptr<std::map<std::uint64_t, ImpressionHandler>> handlers = impressionHandlers;
    // The pointer is null and serves only for its deleter, which a shared_ptr built this way runs
    // even for null. Dropping the last copy removes the handler, or does nothing once the service
    // and its map are gone.
    return std::shared_ptr<void>(nullptr, [handlers, id](void*) {
        if (const auto live = handlers.lock()) live->erase(id);
    });
}

void HouseAdService::later(std::function<void()> step) { due.push_back(std::move(step)); }

void HouseAdService::reportImpression(const ImpressionReport& report) {
    // A handler may unsubscribe itself (or another) while it runs: walk a copy of the ids.
    std::vector<std::uint64_t> ids;
    for (const auto& [id, handler] : *impressionHandlers) ids.push_back(id);
    for (const std::uint64_t id : ids) {
        const auto found = impressionHandlers->find(id);
        if (found == impressionHandlers->end()) continue;
        // Copied because a handler that unsubscribes itself erases its map entry, which would
        // otherwise destroy the function while it runs.
        const ImpressionHandler handler = found->second;
        handler(report);
    }
}

void HouseAdService::deliver() {
    // Only what was due when the frame began: a step that queues another waits for the next frame.
    std::deque<std::function<void()>> now;
    // Swapping leaves `due` empty and free to grow while the steps run, in the order they were
    // queued.
    now.swap(due);
    for (auto& step : now) step();
}

}  // namespace services
