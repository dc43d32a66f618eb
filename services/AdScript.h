#pragma once
// AdScript: the banner of the screen that carries it. It initialises the device's ad service, creates one
// banner at the top centre, loads it, and logs what the service reports. Nothing else depends on it, and
// no outcome of an ad changes the game: failures are logged and never retried.
//
// The service is the device's AdService and the game identifier the project's AdProjectSettings, both
// taken at start; a device without them gets no banner (the failure is logged like any other).

#include <exception>
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Task.h"
#include "services/AdService.h"

namespace services {

class AdScript : public engine::Behaviour<AdScript> {
public:
    // [Settings of the screen]
    std::string _androidAdUnitId;  // the banner's ad unit on the service

    // [Set at start]
    std::string adUnitId;  // taken from _androidAdUnitId on every platform
    std::string gameId;    // the project's game identifier
    std::shared_ptr<BannerAd> ad;  // = none // the one banner, once created

    // Initialises the service, then sets up and loads the banner; nobody waits for it.
    engine::Task InitServices();
    void InitializationComplete();
    void InitializationFailed(const std::exception& e);
    void SetupAd();
    // Loads the banner; a load failure is absorbed, since AdFailedLoad reports it.
    engine::Task LoadAd();
    // Releases the banner, if one was created.
    void Dispose();

    // [Reports, each only logged]
    void AdLoaded(BannerAd& sender);
    void AdFailedLoad(BannerAd& sender, const AdLoadError& error);
    void AdRefreshed(BannerAd& sender);
    void AdClicked(BannerAd& sender);
    void ImpressionEvent(const ImpressionReport& report);

protected:
    void onStart() override;
    void onDestroy() override;

private:
    AdService* service = nullptr;  // = none // the device's, taken at start
    AdSubscription impressions;
};

}  // namespace services
