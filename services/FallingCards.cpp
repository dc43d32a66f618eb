#include "services/FallingCards.h"

#include <chrono>
#include <cmath>
#include <numbers>
#include <string>

#include "engine/App.h"
#include "engine/Node.h"
#include "engine/Picture.h"

namespace services {

namespace {

constexpr double spawnInterval = 3;         // seconds between two cards
constexpr float turnPerSecond = 80;         // degrees
constexpr float secondsToFallOneScreen = 14;
constexpr float removalMargin = 5;          // a card goes once it is this close to its destination
constexpr int faceCount = 52;
// A fall of a screen in 14 seconds and a turn of 80 degrees a second read as smooth at 30 frames a second,
// which draws the cards half as often as the display could show them: they are behind the menu for as
// long as it is open.
constexpr double smoothFrameSeconds = 1.0 / 30;

// Angles are compared after a float wrap into [0, 360), which can leave one a rounding error off the
// quarter turn a step reached. Within this tolerance an angle counts as on the quarter, so the back still
// shows from 90 to 270 degrees and the turn still moves on instead of aiming at the quarter it is on.
constexpr float quarterTurnTolerance = 0.01f;

float normalisedDegrees(float degrees) {
    const float wrapped = std::fmod(degrees, 360.0f);
    return wrapped < 0 ? wrapped + 360.0f : wrapped;
}

}  // namespace

float tiltDegrees(double r) { return static_cast<float>(2.0 * std::atan(r) * 180.0 / std::numbers::pi); }

engine::Vec3 rotateTowardsY(engine::Vec3 eulerDegrees, float targetY, float maxDegrees) {
    const float from = normalisedDegrees(eulerDegrees.y);
    const float to = normalisedDegrees(targetY);
    const float delta = std::fmod(to - from + 540.0f, 360.0f) - 180.0f;  // the shorter way, in [-180, 180)
    const float y = std::abs(delta) <= maxDegrees ? to : from + std::copysign(maxDegrees, delta);
    return {0, normalisedDegrees(y), normalisedDegrees(eulerDegrees.z)};
}

std::uint64_t fileTimeNow() {
    // 11 644 473 600 seconds lie between 1601-01-01 and the Unix epoch.
    constexpr std::uint64_t epochDifference = 116444736000000000ULL;
    const auto sinceUnixEpoch = std::chrono::system_clock::now().time_since_epoch();
    const auto ticks = std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(sinceUnixEpoch);
    return epochDifference + static_cast<std::uint64_t>(ticks.count());
}

// [Spawner]

void FallingCards::onStart() {
    screenWidth = static_cast<int>(app().screenSize().x);
    if (!rnd) rnd = app().newRandom();
    invokeRepeating([this] { generateFallingCard(); }, 0, spawnInterval);
}

void FallingCards::generateFallingCard() {
    if (fallingCardPrefab == nullptr) return;
    if (!rnd) rnd = app().newRandom();

    const double r = rnd->nextDouble();
    engine::Node& card = engine::Node::instantiate(*fallingCardPrefab, node());
    card.setLocalRotation({0, 0, tiltDegrees(r)});

    // Integer division rounds toward zero, as the halves of an odd width must.
    const int half = screenWidth / 2;
    const auto d = static_cast<float>(rnd->nextIntBelow(-half, half));
    // The copy starts where the spawner stands in its own parent, taken as a place under the spawner: so it
    // sits at the spawner's local height above the spawner.
    const engine::Vec3 spawnerAt = node().localPosition();
    card.setLocalPosition({-d, spawnerAt.y, spawnerAt.z});

    card.setName("card-" + std::to_string(fileTimeNow()));
    const auto face = static_cast<std::size_t>(rnd->nextIntInclusive(0, faceCount - 1));
    if (auto* picture = card.getComponent<engine::Picture>(); picture != nullptr && face < cardFaces.size())
        picture->picture = cardFaces[face];
    card.setActive(true);
}

// [Falling card]

engine::Vec3 FallingCard::screenPosition() const {
    const engine::Vec3 world = node().worldPosition();
    if (screenFrame == nullptr) return world;
    const engine::Vec3 origin = screenFrame->worldPosition();
    const engine::Vec3 scale = screenFrame->worldScale();
    return {(world.x - origin.x) / scale.x, (world.y - origin.y) / scale.y, (world.z - origin.z) / scale.z};
}

void FallingCard::setScreenPosition(engine::Vec3 pixels) {
    if (screenFrame == nullptr) {
        node().setWorldPosition(pixels);
        return;
    }
    const engine::Vec3 origin = screenFrame->worldPosition();
    const engine::Vec3 scale = screenFrame->worldScale();
    node().setWorldPosition({origin.x + pixels.x * scale.x, origin.y + pixels.y * scale.y, origin.z + pixels.z * scale.z});
}

void FallingCard::onStart() { screenHeight = app().screenSize().y; }

void FallingCard::onUpdate() {
    app().allowFrameInterval(smoothFrameSeconds);
    const auto t = static_cast<float>(app().clock().deltaTime);
    rotationSpeed = turnPerSecond * t;
    fallingSpeed = screenHeight / secondsToFallOneScreen * t;

    const engine::Vec3 euler = node().localRotation();
    const float y = normalisedDegrees(euler.y);
    const auto at = [y](float quarter) { return std::abs(y - quarter) <= quarterTurnTolerance; };
    auto* picture = node().getComponent<engine::Picture>();

    float target = 360;
    if (at(90)) {
        if (picture != nullptr) picture->overridePicture = cardBack;
        target = 180;
    } else if (at(180)) {
        target = 270;
    } else if (at(270)) {
        if (picture != nullptr) picture->overridePicture = {};
        target = 360;
    } else if (y < 90) {
        target = 90;
    } else if (y < 180) {
        target = 180;
    } else if (y < 270) {
        target = 270;
    }
    node().setLocalRotation(rotateTowardsY(euler, target, rotationSpeed));

    const engine::Vec3 here = screenPosition();
    const engine::Vec3 next = engine::moveTowards(here, {here.x, destinationY, 0}, fallingSpeed);
    setScreenPosition(next);
    if (next.y < destinationY + removalMargin) node().destroy();
}

}  // namespace services
