#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/App.h"
#include "engine/Picture.h"
#include "services/FallingCards.h"
#include "tests/support/QuietDevice.h"

using services::FallingCard;
using services::FallingCards;

namespace {

constexpr std::uint64_t seed = 7;

engine::AppOptions quiet() {
    engine::AppOptions o = test::quietOptions();
    o.seed = seed;
    return o;
}

// A pixel frame (y up from the bottom edge) under a scaled canvas, as the menu screen has it, holding
// the spawner and the falling-card template.
struct Sky {
    explicit Sky(engine::Vec3 spawnerAt = {540, 1020, 0}) : app(quiet()) {
        app.registerScreen("MainMenu", [spawnerAt](engine::App& device, engine::Node& root) {
            engine::Node& canvas = root.createChild("Canvas");
            canvas.setLocalScale({10.0f / 1920, 10.0f / 1920, 1});
            engine::Node& frame = canvas.createChild("FallingCards");
            frame.setLocalPosition({-540, -960, 3});
            engine::Node& templates = frame.createChild("Templates");
            templates.setActive(false);
            engine::Node& card = templates.createChild("FallingCard");
            card.addComponent<engine::Picture>();
            auto& falling = card.addComponent<FallingCard>();
            falling.cardBack = device.pictures().create("card:back");
            falling.screenFrame = &frame;

            engine::Node& spawnerNode = frame.createChild("Spawner");
            spawnerNode.setLocalPosition(spawnerAt);
            auto& spawner = spawnerNode.addComponent<FallingCards>();
            for (int i = 0; i < 52; ++i)
                spawner.cardFaces.push_back(device.pictures().create("face:" + std::to_string(i)));
            spawner.fallingCardPrefab = &card;
        });
        app.loadScreen("MainMenu");
    }

    FallingCards& spawner() { return *app.findAll<FallingCards>(true).front(); }
    std::vector<FallingCard*> cards() { return app.findAll<FallingCard>(false); }
    std::string shown(const FallingCard& card) {
        return app.pictures().name(card.node().getComponent<engine::Picture>()->shownPicture());
    }

    engine::App app;
};

// [Spawner] A card at once, then one every 3 seconds, drawn in the order tilt, offset, face.
TEST(FallingCards, SpawnsEveryThreeSecondsWithItsDrawsInOrder) {
    Sky sky;
    engine::Random device(seed);
    engine::Random expected(device.nextSeed());  // the spawner's own generator is the device's first

    sky.app.step(0.1);
    ASSERT_EQ(sky.cards().size(), 1u);
    const FallingCard& first = *sky.cards().front();
    const engine::Node& card = first.node();
    EXPECT_EQ(card.parent(), &sky.spawner().node());

    const double r = expected.nextDouble();
    const auto d = expected.nextIntBelow(-540, 540);
    const auto face = expected.nextIntInclusive(0, 51);
    EXPECT_FLOAT_EQ(card.localRotation().z, static_cast<float>(2 * std::atan(r) * 180 / 3.14159265358979));
    EXPECT_FLOAT_EQ(card.localRotation().y, 0) << "no turn yet: its first update comes next frame";
    EXPECT_EQ(card.localPosition(), (engine::Vec3{static_cast<float>(-d), 1020, 0}));
    EXPECT_EQ(sky.shown(first), "face:" + std::to_string(face));
    EXPECT_TRUE(card.name().starts_with("card-"));
    // A file time of this century: between 2001 and 2101.
    const std::uint64_t fileTime = std::stoull(card.name().substr(5));
    EXPECT_GT(fileTime, 126227808000000000ULL);
    EXPECT_LT(fileTime, 157784544000000000ULL);

    sky.app.stepUntil([&] { return sky.cards().size() == 2; }, 0.1, 100);
    EXPECT_NEAR(sky.app.clock().time, 3.1, 1e-6);
    sky.app.stepUntil([&] { return sky.cards().size() == 3; }, 0.1, 100);
    EXPECT_NEAR(sky.app.clock().time, 6.1, 1e-6);
}

TEST(FallingCards, TiltFollowsTheQuaternionAngle) {
    EXPECT_FLOAT_EQ(services::tiltDegrees(0), 0);
    EXPECT_FLOAT_EQ(services::tiltDegrees(std::tan(3.14159265358979 / 8)), 45);  // r = tan(22.5 degrees)
    EXPECT_LT(services::tiltDegrees(0.9999999), 90);
}

// [Spawner] With a screen 1080 pixels wide, the offsets run from -539 to 540.
TEST(FallingCards, HorizontalOffsetsSpanTheScreenWidth) {
    Sky sky;
    sky.app.step(0.1);
    FallingCards& spawner = sky.spawner();
    ASSERT_EQ(spawner.screenWidth, 1080);
    float lowest = 1e9f;
    float highest = -1e9f;
    for (int i = 0; i < 8000; ++i) {
        spawner.generateFallingCard();
        for (std::size_t k = spawner.node().childCount(); k-- > 0;) {
            engine::Node& card = spawner.node().child(k);
            lowest = std::min(lowest, card.localPosition().x);
            highest = std::max(highest, card.localPosition().x);
            card.destroy();
        }
        if (i % 500 == 0) sky.app.step(0);
    }
    EXPECT_EQ(lowest, -539);
    EXPECT_EQ(highest, 540);
}

// [Card] The back shows from the frame after the turn reaches 90 degrees, the face again after 270.
TEST(FallingCards, ACardShowsItsBackBetweenNinetyAndTwoHundredSeventyDegrees) {
    Sky sky({540, 500000, 0});  // far above the screen, so it falls for the whole test
    constexpr double frame = 1.0 / 16;  // 5 degrees a frame, exactly
    sky.app.step(frame);
    FallingCard& card = *sky.cards().front();
    const float tilt = card.node().localRotation().z;
    const auto turn = [&] { return card.node().localRotation().y; };

    for (int k = 1; k <= 18; ++k) sky.app.step(frame);
    EXPECT_EQ(turn(), 90);
    EXPECT_EQ(sky.shown(card).substr(0, 5), "face:") << "the frame that reaches 90 still shows the face";
    sky.app.step(frame);
    EXPECT_EQ(sky.shown(card), "card:back");
    EXPECT_EQ(turn(), 95);

    while (turn() < 270) sky.app.step(frame);
    EXPECT_EQ(turn(), 270);
    EXPECT_EQ(sky.shown(card), "card:back");
    sky.app.step(frame);
    EXPECT_EQ(sky.shown(card).substr(0, 5), "face:");

    while (turn() > 0) sky.app.step(frame);
    EXPECT_EQ(turn(), 0) << "a full turn comes back to 0 and starts again";
    sky.app.step(frame);
    EXPECT_EQ(turn(), 5);
    EXPECT_EQ(card.node().localRotation().z, tilt) << "the tilt stays";
}

TEST(FallingCards, TurnsLandOnTheirTargetAndAnAngleARoundingErrorOffAQuarterCounts) {
    using services::rotateTowardsY;
    EXPECT_EQ(rotateTowardsY({0, 88, 20}, 90, 5), (engine::Vec3{0, 90, 20}));
    EXPECT_EQ(rotateTowardsY({0, 80, 20}, 90, 5), (engine::Vec3{0, 85, 20}));
    EXPECT_EQ(rotateTowardsY({0, 358, 20}, 360, 5), (engine::Vec3{0, 0, 20}));
    EXPECT_EQ(rotateTowardsY({0, 300, 20}, 360, 5), (engine::Vec3{0, 305, 20}));

    // An angle a rounding error short of 90 counts as 90: the back shows and the turn moves on.
    Sky sky({540, 500000, 0});
    sky.app.step(0.05);
    FallingCard& card = *sky.cards().front();
    card.node().setLocalRotation({0, 89.999f, 10});
    sky.app.step(0.05);
    EXPECT_EQ(sky.shown(card), "card:back");
    EXPECT_GT(card.node().localRotation().y, 90);
}

// [Card] A card falls one screen height in 14 seconds and goes once it is below -95.
TEST(FallingCards, ACardFallsAndIsRemovedBelowTheBottomEdge) {
    Sky sky({540, 0, 0});  // cards start at the bottom edge
    constexpr double frame = 1.0 / 16;
    sky.app.step(frame);
    ASSERT_EQ(sky.cards().size(), 1u);
    FallingCard& card = *sky.cards().front();
    EXPECT_NEAR(card.screenPosition().y, 0, 1e-3);
    const float x = card.screenPosition().x;

    for (int k = 1; k <= 11; ++k) sky.app.step(frame);
    EXPECT_NEAR(card.fallingSpeed, 1920.0 / 14 / 16, 1e-4);
    EXPECT_NEAR(card.screenPosition().y, -11 * 1920.0 / 14 / 16, 1e-2);  // -94.3: still there
    EXPECT_NEAR(card.screenPosition().x, x, 1e-3) << "it falls straight down";
    ASSERT_EQ(sky.cards().size(), 1u);

    sky.app.step(frame);  // reaches -100, below -95
    EXPECT_TRUE(sky.cards().empty());
}

}  // namespace
