/*
 * Turns a hand's name into points and pictures. When enabled, the component scores the hand named
 * by its own node and writes the total on the node's first child. When pressed, it scores the hand
 * whose name is passed in, fills the hand summary and swaps the panels. Both paths go from
 * describeHand() to the cells, from the cells to the cards on them, and from the cards' node names
 * to the scorer.
 */
#include "table/HandClick.h"

#include "cards/Scoring.h"
#include "engine/App.h"
#include "engine/Picture.h"
#include "engine/TextLabel.h"
#include "match/Game.h"
#include "table/HandNames.h"
#include "table/HandSummary.h"

namespace table {

namespace {

// Empty cells are skipped, so the result may hold fewer than five cards, and an index into it is
// not a position in hand.cells. The order of the cells is kept.
std::vector<engine::Node*> cardsOf(const match::Game& game, const HandDescription& hand) {
    std::vector<engine::Node*> found;
    for (const int cell : hand.cells)
        if (engine::Node* card = game.cardOnCell(cell)) found.push_back(card);
    return found;
}

std::vector<std::string> codesOf(const std::vector<engine::Node*>& cards) {
    std::vector<std::string> codes;
    for (const engine::Node* card : cards) codes.push_back(card->name());
    return codes;
}

std::string joined(const std::vector<std::string>& codes, const char* separator) {
    std::string text;
    for (std::size_t i = 0; i < codes.size(); ++i) text += (i > 0 ? separator : "") + codes[i];
    return text;
}

}  // namespace

void HandClick::onStart() {
    game = app().findFirstActive<match::Game>();
    const auto panels = app().findAll<HandSummary>(true);
    if (!panels.empty()) handSummaryScript = panels.front();
}

// Looks the game up itself, so it does not rely on onStart() having run. Without a game, or with a
// node name that is no hand, the list stays empty and is scored all the same.
void HandClick::onEnable() {
    game = app().findFirstActive<match::Game>();
    engine::Log& log = app().log();
    log.line("Hand button enabled: " + node().name());

    std::vector<std::string> hand;
    const auto description = describeHand(node().name());
    if (description && game != nullptr) {
        const auto handCards = cardsOf(*game, *description);
        hand = codesOf(handCards);
        if (node().nameStartsWith("Column")) {
            std::vector<std::string> cellNames;
            for (engine::Node* cell : game->boardSpaces) cellNames.push_back(cell->name());
            std::vector<std::string> selected;
            for (const int cell : description->cells) selected.push_back("Space" + std::to_string(cell));
            log.line("HI");
            log.line("Game");
            log.line(joined(cellNames, ","));
            log.line(joined(selected, ","));
        }
    }
    const int total = cards::Scoring::calculateHand(hand).getTotalScore();
    log.line("Hand Score: " + std::to_string(total));
    if (node().childCount() > 0)
        if (auto* label = node().child(0).getComponent<engine::TextLabel>()) label->text = std::to_string(total);
}

void HandClick::OnButtonPress(const std::string& handName) {
    const auto description = describeHand(handName);
    // An unknown name leaves the panels as they are.
    if (!description) return;
    if (game == nullptr) game = app().findFirstActive<match::Game>();
    if (game == nullptr) return;

    const auto handCards = cardsOf(*game, *description);
    const auto hand = codesOf(handCards);
    app().log().line(joined(hand, ","));
    // The shorter list bounds the loop, since handCards leaves out empty cells.
    for (std::size_t i = 0; i < cards.size() && i < handCards.size(); ++i) {
        auto* shown = cards[i] != nullptr ? cards[i]->getComponent<engine::Picture>() : nullptr;
        const auto* source = handCards[i]->getComponent<engine::Picture>();
        if (shown != nullptr && source != nullptr) shown->picture = source->shownPicture();
    }
    const cards::Scoring::HandScore score = cards::Scoring::calculateHand(hand);
    app().log().line("Hand Score: " + std::to_string(score.getTotalScore()));

    if (handSummaryScript != nullptr) {
        handSummaryScript->SetHand(score);
        // The neighbours travel with the hand, so the step buttons match what is shown: "Row0" has
        // "Row1" as next and no previous.
        handSummaryScript->SetNext(description->next);
        handSummaryScript->SetPrev(description->previous);
        handSummaryScript->SetName(description->title);
    }
    if (scoringSummary != nullptr) scoringSummary->setActive(false);
    if (game->handSummaryButtons != nullptr) game->handSummaryButtons->setActive(false);
    if (handSummary != nullptr) handSummary->setActive(true);
}

}  // namespace table
