/*
 * Matches the card object's name against the generated deck order at start and takes the face at
 * that position; each update then shows face or back by the flag.
 */
#include "cards/UpdateSprite.h"

#include "cards/Deck.h"
#include "cards/Selectable.h"
#include "engine/App.h"
#include "engine/Picture.h"

namespace cards {

void UpdateSprite::onStart() {
    const std::vector<std::string> order = Deck::GenerateDeck();
    deck = app().findFirstActive<Deck>();
    for (std::size_t position = 0; position < order.size(); ++position) {
        if (order[position] != node().name()) continue;
        // Without a deck, or with too few faces, cardFace stays empty.
        if (deck != nullptr && position < deck->cardFaces.size()) cardFace = deck->cardFaces[position];
        break;
    }
    image = node().getComponent<engine::Picture>();
    selectable = node().getComponent<Selectable>();
}

void UpdateSprite::onUpdate() {
    if (image == nullptr || selectable == nullptr) return;
    image->picture = selectable->faceUp ? cardFace : cardBack;
}

}  // namespace cards
