#pragma once
// FallingCards and FallingCard: the cards that fall behind the menu screen's panels.
//
// Every 3 seconds the spawner copies its falling-card template with a random face, a random horizontal
// offset and a random tilt; each card drops one screen height in 14 seconds, turning about its vertical
// axis (80 degrees a second) so that it shows its back from 90 to 270 degrees of the turn, and goes away
// once it has passed below the bottom edge. A moving card lets the frame loop wait up to a thirtieth of
// a second between frames (App::allowFrameInterval): the fall reads as smooth at that pace.
//
// Positions and speeds are screen pixels with y up from the bottom edge. The engine's world units are
// not pixels, so a card takes its positions in `screenFrame`, a node whose local units are exactly those
// (origin at the bottom-left corner of the design area); the spawner sits under that node. Angles are
// the Euler degrees the engine keeps in Node::localRotation: y is the turn, z the tilt.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Pictures.h"
#include "engine/Random.h"

namespace engine {
class Node;
}

namespace services {

class FallingCard final : public engine::Behaviour<FallingCard> {
public:
    engine::PictureId cardBack{};        // set with the template
    float destinationY = -100;           // = -100 // just below the bottom edge
    float rotationSpeed = 0;             // the turn allowed in the current frame, in degrees
    float fallingSpeed = 0;              // the distance allowed in the current frame, in pixels
    float screenHeight = 0;              // taken at start
    engine::Node* screenFrame = nullptr;  // = none // none: world units stand for pixels

    // The card's position in screen pixels, and moving it there.
    engine::Vec3 screenPosition() const;
    void setScreenPosition(engine::Vec3 pixels);

protected:
    void onStart() override;
    void onUpdate() override;
};

class FallingCards final : public engine::Behaviour<FallingCards> {
public:
    std::vector<engine::PictureId> cardFaces;   // the 52 faces, in generated-deck order
    engine::Node* fallingCardPrefab = nullptr;  // a picture element with a FallingCard
    std::optional<engine::Random> rnd;          // = the device's next generator, taken at start
    int screenWidth = 0;                        // taken at start, in pixels

    void generateFallingCard();

protected:
    void onStart() override;
};

// The tilt that the quaternion (0, 0, r, 1), normalised, gives about the viewing axis: 2 atan(r), in
// degrees.
float tiltDegrees(double r);
// Turns Euler angles toward (0, targetY, current z) by at most `maxDegrees` along the shorter way round,
// landing exactly on the target when it is within reach. Angles come back in [0, 360).
engine::Vec3 rotateTowardsY(engine::Vec3 eulerDegrees, float targetY, float maxDegrees);
// The current time as a file time: 100-nanosecond intervals since 1 January 1601 UTC.
std::uint64_t fileTimeNow();

}  // namespace services
