#pragma once
// AdService: the banner advertising service of a device, as the game's banner controller (AdScript) uses it.
//
// The game sees this interface only. A device has one service (app.service<AdService>()); the desktop's is
// HouseAdService, which shows the game's own banners. Operations that finish later (initialising, loading a
// banner) hand back an AdCall that the service completes on the frame thread, in a later frame; reports
// (loaded, refreshed, clicked, impressions) also arrive on the frame thread.
//
// [Errors] Failures are exceptions: AdServiceError for anything the service refuses or cannot do, and
// BannerLoadFailure, a kind of it, for a banner that could not be loaded. A load failure is reported twice,
// as the banner's failed-load report and as the load's error.

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Math.h"

namespace services {

class AdServiceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class BannerLoadFailure : public AdServiceError {
public:
    using AdServiceError::AdServiceError;
};

// What a failed-load report carries.
struct AdLoadError {
    std::string message;
};

// The outcome of an operation that finishes in a later frame. The service completes it once; the caller
// polls finished() (a timed task waits a frame at a time) and then reads the outcome.
class AdCall {
public:
    bool finished() const { return done; }
    // Throws the operation's error, if it failed; nothing when it succeeded.
    void rethrowIfFailed() const {
        if (error) std::rethrow_exception(error);
    }

    void succeed() { done = true; }
    void fail(std::exception_ptr failure) {
        error = std::move(failure);
        done = true;
    }

private:
    bool done = false;
    std::exception_ptr error;
};

struct InitializationOptions {
    std::string gameId;  // the game's identifier on the service, decimal digits
};

// A banner's size in density-independent units.
struct BannerSize {
    float width;
    float height;
    static constexpr BannerSize standard() { return {320, 50}; }
};

enum class BannerAnchor { topCenter, bottomCenter };

// What an impression report carries: the ad unit shown, and the service's data on the impression, when it
// has any.
struct ImpressionReport {
    std::string adUnitId;
    std::optional<nlohmann::json> impressionData;
};

// A subscription to the service's reports; unsubscribes when the last copy goes.
using AdSubscription = std::shared_ptr<void>;

class BannerAd {
public:
    using Report = std::function<void(BannerAd& sender)>;
    using FailedLoadReport = std::function<void(BannerAd& sender, const AdLoadError& error)>;

    virtual ~BannerAd() = default;
    virtual void subscribeRefreshed(Report report) = 0;
    virtual void subscribeClicked(Report report) = 0;
    virtual void subscribeLoaded(Report report) = 0;
    virtual void subscribeFailedLoad(FailedLoadReport report) = 0;
    // Loads and shows the banner; it then refreshes by the service's own schedule.
    virtual std::shared_ptr<AdCall> load() = 0;
    // Takes the banner off the screen for good; no report arrives after it.
    virtual void release() = 0;
};

class AdService {
public:
    using ImpressionHandler = std::function<void(const ImpressionReport& report)>;

    virtual ~AdService() = default;
    virtual std::shared_ptr<AdCall> initialize(const InitializationOptions& options) = 0;
    // Throws AdServiceError when the service is not initialised or the ad unit is empty.
    virtual std::shared_ptr<BannerAd> createBanner(const std::string& adUnitId, BannerSize size, BannerAnchor anchor,
                                                   engine::Vec2 offset) = 0;
    virtual AdSubscription subscribeImpressions(ImpressionHandler handler) = 0;
};

// The ad settings of the project: the game's identifier on the service and the banner's ad unit. Their
// defaults are build settings (PELLANDRY_AD_GAME_ID, PELLANDRY_AD_UNIT_ID); a device with ads has one.
struct AdProjectSettings {
    std::string gameId;
    std::string adUnitId;
};

AdProjectSettings builtInAdSettings();

}  // namespace services
