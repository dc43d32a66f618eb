/*
 * Decides from the stored game count whether to ask for a store review, then runs the store's
 * two-step flow. onStart fetches the store client on Android and has to run before
 * RequestReviewFlow, which throws there without one. The request's completion starts the launch,
 * whose own completion just logs the result.
 */
#include "services/ReviewRequest.h"

#include <stdexcept>

#include "engine/App.h"
#include "engine/Log.h"
#include "services/PreferenceKeys.h"

namespace services {

namespace {
constexpr std::int32_t gamesBetweenReviews = 5;
}  // namespace

std::string ReviewFlowRequest::textForm() const {
    return failed() ? "ReviewFlowRequest(failed: " + errorCode + ")" : std::string("ReviewFlowRequest(ok)");
}

void ReviewRequest::onStart() {
    if (app().platformName() == androidPlatform) reviewManager = app().findService<StoreReview>();
}

void ReviewRequest::RequestReviewFlow() {
    engine::Log& log = app().log();
    // A count of 10 goes on to request a review; 12 stops after the log line below.
    const std::int32_t count = app().prefs().getInt(prefs::totalGameCount, 0);
    log.line("Checking if should show review request: " + std::to_string(count));
    // A count of 0 is a multiple of 5 too, but no game has finished then.
    if (count <= 0 || count % gamesBetweenReviews != 0) return;

    log.line("Requesting Review");
    if (app().platformName() != androidPlatform) return;

    log.line("Requesting Review Android");
    if (reviewManager == nullptr) throw std::runtime_error("no store review client on this device");

    // The completions may arrive after this screen has gone; they hold only what the device owns.
    StoreReview* const store = reviewManager;
    store->requestReviewFlow([&log, store](const ReviewFlowRequest& request) {
        log.line("Requesting Review Android 1");
        if (request.failed()) {
            log.line("Failed to show review prompt: " + request.textForm());
            return;
        }
        log.line("Requesting Review Android 2");
        // info holds a value here, because the failed() branch above has already returned.
        store->launchReviewFlow(*request.info, [&log](const std::optional<std::string>& errorCode) {
            log.line(errorCode ? "Failed in launch review" : "Should be done with review");
        });
        // Logged once the launch has been handed over, not when it completes.
        log.line("Requesting Review Android 3");
    });
}

}  // namespace services
