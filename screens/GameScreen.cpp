#include "screens/GameScreen.h"

#include "cards/Deck.h"
#include "cards/Selectable.h"
#include "cards/UpdateSprite.h"
#include "engine/App.h"
#include "engine/BoxCollider2D.h"
#include "engine/Button.h"
#include "engine/MainView.h"
#include "engine/Picture.h"
#include "engine/TextLabel.h"
#include "match/BoardSpace.h"
#include "match/Game.h"
#include "menus/InGameMenu.h"
#include "menus/LoadPrefs.h"
#include "screens/CardArt.h"
#include "screens/GameScreenExtras.h"
#include "screens/ScreenNames.h"
#include "screens/Widgets.h"
#include "services/ReviewRequest.h"
#include "table/ConfirmBtn.h"
#include "table/DragAndDrop.h"
#include "table/GreenLineController.h"
#include "table/HandClick.h"
#include "table/HandSummary.h"
#include "table/NextRoundBtn.h"
#include "table/ScoringSummary.h"
#include "table/UndoBtn.h"
#include "table/UserInput.h"

namespace screens {

using engine::Node;
using engine::TextLabel;
using engine::Vec2;

namespace {

constexpr float stackX = 400;
constexpr float player1RowY = -775;
constexpr float player2RowY = 745;

struct PlayerArea {
    Node* deck;
    TextLabel* name;
    TextLabel* score;
    TextLabel* dealerMarker;
};

PlayerArea buildPlayerArea(Node& canvas, int player, float rowY, float stackSide) {
    const std::string n = std::to_string(player);
    PlayerArea area{};
    Node& slot = rectangle(canvas, "Player" + n + "StackSlot", {stackSide * stackX, rowY},
                           {board::cardWidth + 16, board::cardHeight + 16}, colours::feltDark, 0.5f);
    (void)slot;
    area.deck = &place(canvas, "Player" + n + "Deck", {stackSide * stackX, rowY}, {board::cardWidth, board::cardHeight});
    const float textX = -stackSide * 120;
    area.name = &label(canvas, "Player" + n + "Name", "", {textX, rowY + 70}, {560, 64}, 52);
    area.name->bold = true;
    area.score = &label(canvas, "Player" + n + "Score", "0", {textX, rowY - 10}, {560, 90}, 84);
    area.score->bold = true;
    area.dealerMarker = &label(canvas, "Player" + n + "Dealer", "Dealer", {textX, rowY - 90}, {300, 50}, 40,
                               colours::button);
    area.dealerMarker->node().setActive(false);
    return area;
}

Node& buildCardTemplate(engine::App& app, Node& templates) {
    const CardArt& art = cardArt(app);
    Node& card = place(templates, "Card", {0, 0}, {board::cardWidth, board::cardHeight});
    card.setActive(false);
    card.addComponent<engine::Picture>(art.back);
    card.addComponent<engine::BoxCollider2D>();
    card.addComponent<cards::Selectable>();
    card.addComponent<cards::UpdateSprite>().cardBack = art.back;
    card.addComponent<table::DragAndDrop>().setEnabled(false);
    return card;
}

void buildBoard(engine::App& app, Node& canvas, match::Game& game) {
    const CardArt& art = cardArt(app);
    Node& boardNode = rectangle(canvas, "GameBoard", {0, board::centreY}, {board::width + 24, board::height + 24},
                                colours::feltDark, 1);
    for (int n = 0; n < match::boardSize; ++n) {
        const int row = n / 5;
        const int column = n % 5;
        const float x = -board::width / 2 + board::cellWidth / 2 + column * (board::cellWidth + board::gap);
        const float y = board::height / 2 - board::cellHeight / 2 - row * (board::cellHeight + board::gap);
        Node& cell = rectangle(boardNode, "Space" + std::to_string(n), {x, y}, {board::cellWidth, board::cellHeight},
                               match::isCribCell(n) ? colours::cribCell : colours::cell, -0.5f);
        cell.addComponent<engine::BoxCollider2D>();
        cell.addComponent<match::BoardSpace>().spaceNumber = n;
        game.boardSpaces.push_back(&cell);
    }
    for (int line = 0; line < 5; ++line) {
        const float y = board::height / 2 - board::cellHeight / 2 - line * (board::cellHeight + board::gap);
        Node& rowMark = place(boardNode, "H" + std::to_string(line), {-board::width / 2 - 4, y}, {10, board::cellHeight - 20}, -0.6f);
        rowMark.addComponent<engine::Picture>(art.rowHighlight, colours::highlight);
        rowMark.addComponent<table::GreenLineController>();
        const float x = -board::width / 2 + board::cellWidth / 2 + line * (board::cellWidth + board::gap);
        Node& columnMark = place(boardNode, "V" + std::to_string(line), {x, board::height / 2 + 4}, {board::cellWidth - 20, 10}, -0.6f);
        columnMark.addComponent<engine::Picture>(art.columnHighlight, colours::highlight);
        columnMark.addComponent<table::GreenLineController>();
    }
}

}  // namespace

void buildGameScreen(engine::App& app, Node& root) {
    const CardArt& art = cardArt(app);
    Node& view = root.createChild("Main View");
    view.setLocalPosition({0, 0, -10});
    view.addComponent<engine::MainView>();

    Node& canvas = root.createChild("Canvas");
    canvas.setSize({1080, 1920});
    canvas.setLocalScale({worldPerUiUnit, worldPerUiUnit, 1});
    rectangle(canvas, "Felt", {0, 0}, {1080, 1920}, colours::felt, 5);

    Node& templates = root.createChild("Templates");
    Node& deckNode = root.createChild("Deck");
    auto& deck = deckNode.addComponent<cards::Deck>();
    deck.cardFaces.assign(art.faces.begin(), art.faces.end());

    Node& gameNode = root.createChild("Game");
    auto& game = gameNode.addComponent<match::Game>();
    gameNode.addComponent<services::ReviewRequest>();
    addComputerPlayer(gameNode);

    game.cardPrefab = &buildCardTemplate(app, templates);
    const PlayerArea p1 = buildPlayerArea(canvas, 1, player1RowY, -1);
    const PlayerArea p2 = buildPlayerArea(canvas, 2, player2RowY, 1);
    game.player1Deck = p1.deck;
    game.player2Deck = p2.deck;
    game.player1Score = p1.score;
    game.player2Score = p2.score;
    game.player1Dealer = p1.dealerMarker;
    game.player2Dealer = p2.dealerMarker;
    buildBoard(app, canvas, game);

    // [Turn controls]
    auto& confirmButton = button(canvas, "ConfirmBtn", "Confirm", {310, -730}, {250, 100}, nullptr);
    auto& confirm = confirmButton.node().addComponent<table::ConfirmBtn>();
    confirmButton.onClick = [&confirm] { confirm.OnButtonPress(); };
    auto& undoButton = button(canvas, "UndoBtn", "Undo", {310, -850}, {250, 90}, nullptr, colours::secondaryButton);
    auto& undo = undoButton.node().addComponent<table::UndoBtn>();
    undoButton.onClick = [&undo] { undo.OnButtonPress(); };
    confirm.undoBtn = &undo;
    game.confirmBtn = &confirmButton.node();
    game.undoBtn = &undoButton.node();
    for (Node* card = game.cardPrefab; card != nullptr; card = nullptr) {
        auto* drag = card->getComponent<table::DragAndDrop>();
        drag->confirmBtn = &confirm;
        drag->undoBtn = &undo;
        drag->gameBoard = canvas.findChild("GameBoard");
    }

    // [Round summary, hand labels, hand summary]
    const RoundPanels panels = buildRoundPanels(app, canvas, game);
    auto& scoring = panels.scoringSummary->addComponent<table::ScoringSummary>();
    scoring.winnerText = panels.winnerText;
    scoring.player1Text = panels.summaryPlayer1Name;
    scoring.player2Text = panels.summaryPlayer2Name;
    scoring.nextRoundBtn = panels.nextRoundButton;
    scoring.newGameBtn = panels.newGameButton;
    scoring.handSummaryButtons = panels.handLabels;

    // [In-game menu and notices]
    Node& menuNode = root.createChild("InGameMenu");
    auto& menu = menuNode.addComponent<menus::InGameMenu>();
    buildInGameMenu(canvas, menu, game);
    game.inGameMenu = &menu;

    Node& inputNode = root.createChild("UserInput");
    auto& userInput = inputNode.addComponent<table::UserInput>();
    userInput.menuPanel = menu.inGameMenuPanel;
    userInput.confirmBtn = &confirm;
    userInput.undoBtn = &undo;

    Node& namesNode = root.createChild("LoadPrefs");
    auto& names = namesNode.addComponent<menus::LoadPrefs>();
    names.player1Text = p1.name;
    names.player2Text = p2.name;
    names.scoringSummaryPlayer1Text = panels.summaryPlayer1Name;
    names.scoringSummaryPlayer2Text = panels.summaryPlayer2Name;
}

}  // namespace screens
