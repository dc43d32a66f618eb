#include "TableDriver.h"

#include "FirstEmptyCellOpponent.h"
#include "cards/Scoring.h"

#include <stdexcept>

#include "engine/MainView.h"
#include "engine/Picture.h"
#include "engine/TextLabel.h"
#include <algorithm>
#include "match/BoardSpace.h"
#include "menus/PreferenceKeys.h"
#include "net/Multiplayer.h"
#include "screens/Device.h"
#include "screens/ScreenNames.h"
#include "table/HintBtn.h"
#include "tests/support/SeededSecrets.h"

namespace test {

TableDriver::TableDriver(TableOptions options) {
    engine::AppOptions app;
    app.seed = options.seed;
    app.profileDirectory = options.profile;
    app.logToStandardError = false;
    app.keepLogLines = true;
    device = std::make_unique<engine::App>(app);
    screens::setUpDevice(*device);
    // The online deal's secrets follow the seed too, so an online match in a test replays exactly.
    device->provide<match::DealSecretSource>(std::make_shared<SeededSecrets>(options.seed));
    auto& prefs = device->prefs();
    if (options.numPlayers) prefs.setInt(menus::prefs::numPlayers, *options.numPlayers);
    if (options.difficulty) prefs.setInt(menus::prefs::computerDifficulty, *options.difficulty);
    prefs.setString(menus::prefs::player1Name, options.player1Name);
    prefs.setString(menus::prefs::player2Name, options.player2Name);
}

TableDriver::~TableDriver() = default;
TableDriver::TableDriver(TableDriver&&) noexcept = default;

match::Game& TableDriver::game() {
    auto* found = device->findFirstActive<match::Game>();
    if (found == nullptr) throw std::logic_error("no game screen");
    return *found;
}

void TableDriver::frame(double seconds) { device->step(seconds); }

void TableDriver::startLocalMatch() {
    net::Multiplayer& room = net::multiplayer(*device);
    room.setOfflineMode(true);
    room.createRoom("");
    device->loadScreen(screens::gameScreen);
    frame();
    waitForDeal();
}

void TableDriver::waitForDeal() {
    // Looks the game up directly instead of through game(), which would throw while the screen is
    // not active yet.
    const bool dealt = device->stepUntil([&] {
        auto* g = device->findFirstActive<match::Game>();
        return g != nullptr && g->roundInPlay() && !g->dealInProgress();
    });
    if (!dealt) throw std::runtime_error("the deal did not finish");
    frame();  // the new cards start and show their faces
}

void TableDriver::settle() {
    device->stepUntil([&] { return !game().cardInMotion() && !game().computerThinking(); });
    frame();
}

void TableDriver::waitForHint() {
    const auto* hint = device->findFirstActive<table::HintBtn>();
    if (hint != nullptr) device->stepUntil([&] { return !hint->thinking(); });
    frame();  // the frame after the answer, in which the table takes it in
}

engine::Vec2 TableDriver::screenPositionOf(const engine::Node& node) {
    return device->findFirstActive<engine::MainView>()->worldToScreen(node.worldPosition());
}

void TableDriver::tapNode(const engine::Node& node) {
    const engine::Vec2 at = screenPositionOf(node);
    // Press and release each get a frame of their own, so the game meets them as two separate
    // input states.
    device->input().pressPointer(at);
    frame();
    device->input().releasePointer(at);
    frame();
}

void TableDriver::tapCell(int cell) { tapNode(*game().boardSpaces.at(static_cast<std::size_t>(cell))); }

void TableDriver::tapControl(const std::string& name) {
    engine::Node* control = device->findNode(name);
    if (control == nullptr) throw std::logic_error("no control " + name + " is shown");
    tapNode(*control);
}

void TableDriver::dragCardTo(engine::Node& card, engine::Vec2 target) {
    const engine::Vec2 from = screenPositionOf(card);
    device->input().pressPointer(from);
    frame();
    // Five evenly spaced moves, a frame each: from x 100 to x 200 the pointer passes 120, 140,
    // 160, 180 and 200. The start is read before the press, so the path stays straight even if the
    // card follows the pointer.
    for (int step = 1; step <= 5; ++step) {
        const float t = static_cast<float>(step) / 5;
        device->input().movePointer({from.x + (target.x - from.x) * t, from.y + (target.y - from.y) * t});
        frame();
    }
    device->input().releasePointer(target);
    frame();
}

void TableDriver::dragCurrentCardTo(int cell) {
    auto& stack = game().stackOf(game().currentPlayer);
    dragCardTo(*stack.back(), screenPositionOf(*game().boardSpaces.at(static_cast<std::size_t>(cell))));
}

engine::Node* TableDriver::cardOn(int cell) { return game().cardOnCell(cell); }

int TableDriver::firstEmptyCell() {
    for (int cell = 0; cell < match::boardSize; ++cell)
        if (cardOn(cell) == nullptr) return cell;
    return -1;
}

void TableDriver::placeOnFirstEmptyCellAndConfirm() {
    tapCell(firstEmptyCell());
    confirm();
}

void TableDriver::playRoundToTheEnd() {
    // The cap of 24 passes, one per placement, keeps a round that never reaches its summary from
    // looping forever. The summary is checked again after settling because the computer may have
    // placed the last card.
    for (int turn = 0; turn < 24 && !isShown("ScoringSummary"); ++turn) {
        settle();
        if (isShown("ScoringSummary")) break;
        placeOnFirstEmptyCellAndConfirm();
    }
    settle();
}

void TableDriver::useFirstEmptyCellOpponent() {
    standIn = std::make_unique<FirstEmptyCellOpponent>();
    game().computerPlayer = standIn.get();
}

int TableDriver::standInChoices() const { return standIn ? standIn->choices : 0; }

void TableDriver::startLocalMatchAgainstStandIn() {
    net::Multiplayer& room = net::multiplayer(*device);
    room.setOfflineMode(true);
    room.createRoom("");
    device->loadScreen(screens::gameScreen);
    frame();  // the match controller starts, and the deal begins
    // Swapped in after the frame that makes game() available but before the deal ends, because the
    // computer may have to open the round.
    useFirstEmptyCellOpponent();
    waitForDeal();
}

// Stops with the human's last card tapped but not confirmed, scores the finished board in advance
// and subtracts each round score from the wanted total, so that the round's end adds it back. For
// a wanted 121 and a round worth 30, the label is set to 91.
void TableDriver::finishRoundWithTotals(int player1Total, int player2Total) {
    // The computer deals and so places last: the human's last tap leaves one cell, which the computer's
    // stand-in fills with its top card.
    const auto computerPlacesLast = [&] { return game().player2Computer && game().dealer == 2; };
    for (;;) {
        settle();
        const int empty = static_cast<int>(std::count_if(game().boardSpaces.begin(), game().boardSpaces.end(),
                                                          [](engine::Node* cell) {
                                                              return cell->getComponent<match::BoardSpace>()->card == nullptr;
                                                          }));
        if (empty == 1 || (empty == 2 && computerPlacesLast())) break;
        placeOnFirstEmptyCellAndConfirm();
    }
    tapCell(firstEmptyCell());
    std::vector<std::string> board(25);
    // At most one cell is still empty here, the one the computer will fill, so it is given the
    // name of the computer's top card, the back of its list.
    for (int cell = 0; cell < 25; ++cell)
        board[static_cast<std::size_t>(cell)] = cardOn(cell) != nullptr ? cardOn(cell)->name() : game().player2CardList.back()->name();
    const auto points = [&](auto cellOf) {
        std::vector<std::string> hand;
        for (int i = 0; i < 5; ++i) hand.push_back(board[static_cast<std::size_t>(cellOf(i))]);
        return cards::Scoring::calculateHand(hand).getTotalScore();
    };
    int round1 = 0;
    int round2 = 0;
    for (int line = 0; line < 5; ++line) {
        round1 += points([&](int i) { return 5 * line + i; });
        round2 += points([&](int i) { return line + 5 * i; });
    }
    // The crib is the diagonal 4, 8, 12, 16, 20, and its points go to the dealer.
    const int crib = points([](int i) { return 4 * (i + 1); });
    (game().dealer == 1 ? round1 : round2) += crib;
    game().player1Score->text = std::to_string(player1Total - round1);
    game().player2Score->text = std::to_string(player2Total - round2);
    confirm();
    settle();
}

bool TableDriver::isShown(const std::string& nodeName) { return device->findNode(nodeName) != nullptr; }

std::string TableDriver::text(const std::string& nodeName) {
    engine::Node* node = device->findNode(nodeName, true);
    if (node == nullptr) throw std::logic_error("no node " + nodeName);
    return node->getComponent<engine::TextLabel>()->text;
}

std::string TableDriver::faceShown(const engine::Node& card) {
    return device->pictures().name(card.getComponent<engine::Picture>()->shownPicture());
}

}  // namespace test
