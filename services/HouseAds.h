#pragma once
// HouseAdService: the desktop's ad service. No ad network serves a desktop game, so the banners are the
// game's own (HouseBanners.h), shown where a phone would show a paid one and reporting the same way.
//
// - initialize checks the game identifier (decimal digits, as the service expects it) and completes in the
//   next frame; an absent or non-numeric identifier fails it.
// - A banner is a node of the loaded screen, drawn by the engine at its size in density-independent units
//   (AppOptions::screenDensity design pixels each), at its anchor, in front of everything else, and taking
//   the presses that land on it. load reads the lists, shows the first banner and reports loaded and an
//   impression in the next frame; with no usable banner it reports the failed load and fails.
// - Every `refreshSeconds` of real time the next banner of the list replaces it (the list is read again,
//   so an edited file shows), with the refreshed and impression reports.
// - A click on a banner with a link opens the link in the desktop's browser and reports the click; a click
//   on one that leads to a place of the game opens that place (HouseAdSettings::openPlace) and reports it.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/App.h"
#include "engine/Component.h"
#include "engine/Task.h"
#include "services/AdService.h"
#include "services/HouseBanners.h"

namespace services {

struct HouseAdSettings {
    std::vector<std::filesystem::path> bannerFolders;  // searched in order: the profile's, then the install's
    double refreshSeconds = 60;                         // = 60 // real seconds between refreshes
    // Opens a place of the game for a banner that leads to one; none: such a banner does nothing.
    std::function<void(BannerPlace)> openPlace;
};

class HouseAdService final : public AdService {
public:
    HouseAdService(engine::App& app, HouseAdSettings settings);
    ~HouseAdService() override;
    HouseAdService(const HouseAdService&) = delete;
    HouseAdService& operator=(const HouseAdService&) = delete;

    std::shared_ptr<AdCall> initialize(const InitializationOptions& options) override;
    std::shared_ptr<BannerAd> createBanner(const std::string& adUnitId, BannerSize size, BannerAnchor anchor,
                                           engine::Vec2 offset) override;
    AdSubscription subscribeImpressions(ImpressionHandler handler) override;

    // [For the banners]
    engine::App& device() const { return app; }
    const HouseAdSettings& settings() const { return config; }
    // Runs `step` in the delivery step of the next frame.
    void later(std::function<void()> step);
    void reportImpression(const ImpressionReport& report);

private:
    void deliver();

    engine::App& app;
    HouseAdSettings config;
    engine::App::HookId hook;
    bool initialized = false;
    std::deque<std::function<void()>> due;
    // Shared with the subscriptions, which may outlive the service.
    std::shared_ptr<std::map<std::uint64_t, ImpressionHandler>> impressionHandlers;
    std::uint64_t nextHandlerId = 1;
};

// Whether a text is a game identifier the service takes: 1 to 20 decimal digits.
bool isAdGameId(const std::string& gameId);

}  // namespace services
