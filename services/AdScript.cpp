/*
 * Carries one banner from start to teardown. Start-up looks up the project's settings and the ad
 * service, then a task polls the initialisation once a frame; success creates the banner,
 * subscribes to its reports and starts a second task that polls the load. Problems met in either
 * task end as log lines, except a load failure, which the failed-load report has already covered.
 * Teardown releases the banner and drops the impression subscription.
 */
#include "services/AdScript.h"

#include "engine/App.h"

namespace services {

void AdScript::onStart() {
    engine::App& device = app();
    device.log().line("AdScript Start");
    adUnitId = _androidAdUnitId;
    const AdProjectSettings* project = device.findService<AdProjectSettings>();
    gameId = project != nullptr ? project->gameId : std::string();
    service = device.findService<AdService>();
    startTask(InitServices());
}

void AdScript::onDestroy() {
    Dispose();
    // Impressions are subscribed on the service, not on the banner, so releasing the banner leaves
    // this handler in place; dropping the handle removes it.
    impressions.reset();
}

engine::Task AdScript::InitServices() {
    try {
        // Thrown inside the try, so a missing service takes the same path as a failed
        // initialisation.
        if (service == nullptr) throw AdServiceError("This device has no ad service");
        const std::shared_ptr<AdCall> initialising = service->initialize(InitializationOptions{gameId});
        while (!initialising->finished()) co_await engine::nextFrame();
        initialising->rethrowIfFailed();
        // Still inside the try: createBanner throws on an empty ad unit, for example, and that too
        // arrives in InitializationFailed.
        InitializationComplete();
    } catch (const std::exception& e) {
        InitializationFailed(e);
    }
}

void AdScript::InitializationComplete() {
    SetupAd();
    startTask(LoadAd());
}

void AdScript::InitializationFailed(const std::exception& e) {
    app().log().line(std::string("Initialization Failed: ") + e.what());
}

void AdScript::SetupAd() {
    ad = service->createBanner(adUnitId, BannerSize::standard(), BannerAnchor::topCenter, {0, 0});
    // The subscriptions come before LoadAd starts, so the first load already has its receivers.
    ad->subscribeRefreshed([this](BannerAd& sender) { AdRefreshed(sender); });
    ad->subscribeClicked([this](BannerAd& sender) { AdClicked(sender); });
    ad->subscribeLoaded([this](BannerAd& sender) { AdLoaded(sender); });
    ad->subscribeFailedLoad([this](BannerAd& sender, const AdLoadError& error) { AdFailedLoad(sender, error); });
    impressions = service->subscribeImpressions([this](const ImpressionReport& report) { ImpressionEvent(report); });
}

engine::Task AdScript::LoadAd() {
    // Whatever ends this task is read by nobody: a load failure has its own report, and anything else is
    // only worth a line in the log; the game goes on either way.
    try {
        const std::shared_ptr<AdCall> loading = ad->load();
        while (!loading->finished()) co_await engine::nextFrame();
        loading->rethrowIfFailed();
    } catch (const BannerLoadFailure&) {
    } catch (const std::exception& e) {
        app().log().warning(std::string("The banner's load ended with an error: ") + e.what());
    }
}

void AdScript::Dispose() {
    // There is no banner when initialisation failed or has not finished.
    if (!ad) return;
    ad->release();
    ad.reset();
}

void AdScript::AdLoaded(BannerAd&) { app().log().line("Ad loaded"); }

void AdScript::AdFailedLoad(BannerAd&, const AdLoadError& error) {
    app().log().line("Failed to load ad");
    app().log().line(error.message);
}

void AdScript::AdRefreshed(BannerAd&) { app().log().line("Refreshed ad"); }

void AdScript::AdClicked(BannerAd&) { app().log().line("Ad has been clicked"); }

void AdScript::ImpressionEvent(const ImpressionReport& report) {
    const std::string data = report.impressionData ? report.impressionData->dump(2) : std::string("null");
    app().log().line("Impression event from ad unit id " + report.adUnitId + " " + data);
}

}  // namespace services
