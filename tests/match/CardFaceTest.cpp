/*
 * Checks which picture a card object shows, by running a small screen with a deck and two cards.
 * The deck's faces are filled in generated-deck order, and each frame's update chooses between
 * face and back from the card's name and faceUp.
 */
#include <gtest/gtest.h>

#include "cards/Deck.h"
#include "cards/Selectable.h"
#include "cards/UpdateSprite.h"
#include "engine/App.h"
#include "engine/Picture.h"

namespace {

// [Card faces] A card object finds its face by its name in generated-deck order, and shows it only face up.
TEST(CardFace, ShowsTheFaceOfItsCodeWhenFaceUpAndTheBackOtherwise) {
    engine::AppOptions options;
    options.logToStandardError = false;
    engine::App app(options);
    const engine::PictureId back = app.pictures().create("back");
    app.registerScreen("S", [&](engine::App& device, engine::Node& root) {
        auto& deck = root.createChild("Deck").addComponent<cards::Deck>();
        for (const std::string& code : cards::Deck::GenerateDeck()) deck.cardFaces.push_back(device.pictures().create(code));
        // D10 is a card code and Z9 is not, so the second shows what happens when no face matches.
        for (const char* name : {"D10", "Z9"}) {
            engine::Node& card = root.createChild(name);
            card.addComponent<engine::Picture>();
            card.addComponent<cards::Selectable>();
            card.addComponent<cards::UpdateSprite>().cardBack = back;
        }
    });
    app.loadScreen("S");
    app.step(0.016);
    const auto shown = [&](const char* name) { return app.findNode(name)->getComponent<engine::Picture>()->picture; };
    const auto* deck = app.findFirstActive<cards::Deck>();
    EXPECT_EQ(shown("D10"), back);
    EXPECT_EQ(shown("Z9"), back);

    app.findNode("D10")->getComponent<cards::Selectable>()->faceUp = true;
    app.findNode("Z9")->getComponent<cards::Selectable>()->faceUp = true;
    app.step(0.016);
    // Index 35 is D10's place in the generated deck; the picture's name confirms it independently
    // of the index.
    EXPECT_EQ(shown("D10"), deck->cardFaces[35]);
    EXPECT_EQ(app.pictures().name(shown("D10")), "D10");
    // Face up without a match, the card shows an empty picture id, not the back.
    EXPECT_FALSE(shown("Z9")) << "a name that is no card code has no face";
}

}  // namespace
