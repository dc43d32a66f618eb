/*
 * Creates the picture handles on the first call and provides them to the App as a service, so
 * later calls find the same CardArt.
 */
#include "screens/CardArt.h"

#include "cards/Deck.h"
#include "engine/App.h"

namespace screens {

const CardArt& cardArt(engine::App& app) {
    if (const auto* made = app.findService<CardArt>()) return *made;
    auto art = std::make_shared<CardArt>();
    const std::vector<std::string> order = cards::Deck::GenerateDeck();
    // Face i belongs to card i of GenerateDeck's order, which may have at most 52 entries, the
    // size of faces.
    for (std::size_t i = 0; i < order.size(); ++i) art->faces[i] = app.pictures().create("card:" + order[i]);
    art->back = app.pictures().create("card:back");
    art->rowHighlight = app.pictures().create("highlight:row");
    art->columnHighlight = app.pictures().create("highlight:column");
    app.provide<CardArt>(art);
    return *art;
}

}  // namespace screens
