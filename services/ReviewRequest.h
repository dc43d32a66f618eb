#pragma once
// ReviewRequest: asks the store to invite the player to rate the game, after every fifth finished game.
//
// It sits on the game screen beside the match controller, which calls RequestReviewFlow once per finished
// game, after that game's statistics (the lifetime game count included) are stored. Only Android has a
// store review prompt; elsewhere the cadence is still checked and logged, so a desktop run shows when a
// phone would have asked.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Component.h"

namespace services {

inline constexpr std::string_view androidPlatform = "Android";

// What the store hands back for one review flow; the game only passes it on to the launch.
struct ReviewInfo {
    std::string token;
};

// The outcome of requesting a review flow: the review information, or the store's error code.
struct ReviewFlowRequest {
    std::optional<ReviewInfo> info;  // = none // set exactly when the request succeeded
    std::string errorCode;           // the store's code, when it failed

    bool failed() const { return !info.has_value(); }
    // "ReviewFlowRequest(ok)" or "ReviewFlowRequest(failed: <code>)", the form the log shows.
    std::string textForm() const;
};

// The store's review client. Both operations complete later, on the frame thread, by calling `completed`
// exactly once; the client outlives every call it has not completed yet.
class StoreReview {
public:
    using FlowRequested = std::function<void(const ReviewFlowRequest& request)>;
    using FlowLaunched = std::function<void(const std::optional<std::string>& errorCode)>;  // none: success

    virtual ~StoreReview() = default;
    virtual void requestReviewFlow(FlowRequested completed) = 0;
    virtual void launchReviewFlow(const ReviewInfo& info, FlowLaunched completed) = 0;
};

class ReviewRequest : public engine::Behaviour<ReviewRequest> {
public:
    // The device's store review client (its StoreReview service), taken at start on Android only.
    StoreReview* reviewManager = nullptr;  // = none

    // Reads "totalGameCount" and, on a multiple of 5, requests and launches the review flow (Android).
    // Store errors are only logged. Throws std::runtime_error when an Android device has no client, for
    // the caller to log as it logs every failure of the prompt.
    void RequestReviewFlow();

protected:
    void onStart() override;
};

}  // namespace services
