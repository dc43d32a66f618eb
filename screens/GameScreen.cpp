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
#include "menus/MainMenuController.h"
#include "opponent/Hint.h"
#include "screens/CardArt.h"
#include "screens/GameScreenExtras.h"
#include "screens/MenuPanels.h"
#include "screens/ScreenNames.h"
#include "screens/Widgets.h"
#include "screens/WideTable.h"
#include "services/AdScript.h"
#include "services/ReviewRequest.h"
#include "table/ConfirmBtn.h"
#include "table/DragAndDrop.h"
#include "table/GreenLineController.h"
#include "table/HandClick.h"
#include "table/FitToParent.h"
#include "table/FocusFrame.h"
#include "table/HandSummary.h"
#include "table/HintBtn.h"
#include "table/KeyboardPlay.h"
#include "table/NextRoundBtn.h"
#include "table/ScaleGameBoard.h"
#include "table/ScoringSummary.h"
#include "table/TurnCue.h"
#include "table/UiRoot.h"
#include "table/UndoBtn.h"
#include "table/UserInput.h"

namespace screens {

using engine::Node;
using engine::TextLabel;
using engine::Vec2;

namespace {

// Where one player's side of the table lies, in the band between the board and the screen's edge (or
// the banner's band): the stack at one side, a column of texts (name; total and dealer marker; turn cue),
// and the confirm and undo controls while that player is to move.
struct Side {
    Vec2 stack;
    // Centre of the text column. The name and the turn cue are centred on it; the total and the
    // dealer marker share one line to either side of it.
    float textX;
    float nameY;
    float scoreY;
    float cueY;
    Vec2 confirm;
    Vec2 undo;
};

// Distance of a stack from the middle of the screen: player 1's lies on the left at -430, player
// 2's on the right at 430.
constexpr float stackX = 430;
constexpr float textWidth = 420;
constexpr Vec2 confirmSize{230, 96};
constexpr Vec2 undoSize{230, 84};

// Player 1 below the board; its band runs from the board's bottom to the screen's (about 259 units).
constexpr float bottomBandMiddle = (board::bottom - 960) / 2;
// The values follow the order of Side's fields. Confirm, 96 high, reaches from 13 to 109 below the
// board and Undo, 84 high, from 127 to 211, which leaves 18 between them. Their right edge is at
// 385 + 115 = 500, inside the canvas edge at 540.
constexpr Side player1Side{{-stackX, bottomBandMiddle}, -40, board::bottom - 37, board::bottom - 117, board::bottom - 194,
                           {385, board::bottom - 61}, {385, board::bottom - 169}};
// Player 2 above the board, below the banner's band; the menu button takes the band's left corner.
constexpr float topBandMiddle = (board::top + board::bannerBottom) / 2;
// The sides are swapped here: stack on the right, controls on the left. The controls span x from
// -345 to -115 and the texts from -95 to 325, so a wider text column or wider controls would soon
// make them overlap.
constexpr Side player2Side{{stackX, topBandMiddle}, 115, board::bannerBottom - 38, board::bannerBottom - 116,
                           board::bannerBottom - 195, {-230, board::bannerBottom - 62}, {-230, board::bannerBottom - 170}};
constexpr Vec2 menuButtonAt{-455, board::bannerBottom - 45};

// Pointers to what buildPlayerArea has put in the node tree, without ownership. buildGameScreen
// passes them on to Game, TurnCue and LoadPrefs.
struct PlayerArea {
    Node* deck;
    TextLabel* name;
    TextLabel* score;
    TextLabel* dealerMarker;
    TextLabel* turnCue;
};

// One player's stack, name, total, dealer marker and turn cue. The stack holder follows the board's
// scale, so a card in the stack is the size of a card on the board.
PlayerArea buildPlayerArea(Node& canvas, Node& boardNode, int player, const Side& side) {
    const std::string n = std::to_string(player);
    PlayerArea area{};
    Node& stack = place(canvas, "Player" + n + "Stack", side.stack, {board::cardWidth + 16, board::cardHeight + 16});
    stack.addComponent<table::BoardScaleFollower>().board = &boardNode;
    rectangle(stack, "Player" + n + "StackSlot", {0, 0}, {board::cardWidth + 16, board::cardHeight + 16},
              colours::feltDark, 0.5f);
    area.deck = &place(stack, "Player" + n + "Deck", {0, 0}, {board::cardWidth, board::cardHeight});
    area.name = &label(canvas, "Player" + n + "Name", "", {side.textX, side.nameY}, {textWidth, 60}, 50);
    area.name->bold = true;
    fitted(*area.name, 32);
    area.score = &label(canvas, "Player" + n + "Score", "0", {side.textX - 70, side.scoreY}, {260, 84}, 80);
    area.score->bold = true;
    area.dealerMarker = &label(canvas, "Player" + n + "Dealer", "Dealer", {side.textX + 140, side.scoreY}, {140, 44}, 34,
                               colours::button);
    area.dealerMarker->node().setActive(false);
    area.turnCue = &label(canvas, "Player" + n + "TurnCue", "", {side.textX, side.cueY}, {textWidth, 50}, 40, colours::button);
    area.turnCue->bold = true;
    fitted(*area.turnCue);
    area.turnCue->node().setActive(false);
    return area;
}

// Makes the card that Game receives as cardPrefab: inactive, showing its back and with dragging
// disabled. Its DragAndDrop is still incomplete on return, because the controls it points to do
// not exist yet; buildGameScreen fills those pointers in afterwards.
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

// The line highlights lie in front of the rings around cells, which reach into the margins they stand in.
constexpr float highlightDepth = boardRingDepth - 0.5f;

// Lays out the felt, the cells and the row and column marks, and appends the cells to
// game.boardSpaces in number order. The index in that list equals spaceNumber as long as the list
// is empty at the start, so the board must be built once per Game.
Node& buildBoard(engine::App& app, Node& canvas, match::Game& game) {
    const CardArt& art = cardArt(app);
    Node& boardNode = place(canvas, "GameBoard", {0, board::centreY}, {board::elementWidth, board::elementHeight}, 1);
    boardNode.addComponent<table::ScaleGameBoard>();
    rectangle(boardNode, "BoardFelt", {board::gridX, board::gridY}, {board::width + 24, board::height + 24},
              colours::feltDark, 0);
    // Column 0 has its centre half a cell in from the grid's left edge; each further column lies
    // one cell width and one gap to the right.
    const auto cellX = [](int column) {
        return board::gridX - board::width / 2 + board::cellWidth / 2 + column * (board::cellWidth + board::gap);
    };
    // Rows count downwards from the top while y grows upwards, hence the minus sign.
    const auto cellY = [](int row) {
        return board::gridY + board::height / 2 - board::cellHeight / 2 - row * (board::cellHeight + board::gap);
    };
    for (int n = 0; n < match::boardSize; ++n) {
        // Cells are numbered row by row: n = 13 gives column 13 % 5 = 3 and row 13 / 5 = 2. At
        // depth -0.5 they lie in front of BoardFelt, which is at 0.
        Node& cell = rectangle(boardNode, "Space" + std::to_string(n), {cellX(n % 5), cellY(n / 5)},
                               {board::cellWidth, board::cellHeight},
                               match::isCribCell(n) ? colours::cribCell : colours::cell, -0.5f);
        cell.addComponent<engine::BoxCollider2D>();
        cell.addComponent<match::BoardSpace>().spaceNumber = n;
        game.boardSpaces.push_back(&cell);
    }
    for (int line = 0; line < 5; ++line) {
        // Row marks stand at the left edge of the grid and column marks at its top. Each is 10
        // thick with its centre 4 outside the grid, so it reaches from 9 outside to 1 inside, and
        // it ends 10 short of the cell at both ends.
        Node& rowMark = place(boardNode, "H" + std::to_string(line), {board::gridX - board::width / 2 - 4, cellY(line)},
                              {10, board::cellHeight - 20}, highlightDepth);
        rowMark.addComponent<engine::Picture>(art.rowHighlight, colours::highlight);
        rowMark.addComponent<table::GreenLineController>();
        Node& columnMark = place(boardNode, "V" + std::to_string(line), {cellX(line), board::gridY + board::height / 2 + 4},
                                 {board::cellWidth - 20, 10}, highlightDepth);
        columnMark.addComponent<engine::Picture>(art.columnHighlight, colours::highlight);
        columnMark.addComponent<table::GreenLineController>();
    }
    return boardNode;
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
    canvas.addComponent<table::UiRoot>();
    rectangle(canvas, "Felt", {0, 0}, {1080, 1920}, colours::felt, 5).addComponent<table::FitToParent>();

    Node& templates = root.createChild("Templates");
    Node& deckNode = root.createChild("Deck");
    auto& deck = deckNode.addComponent<cards::Deck>();
    deck.cardFaces.assign(art.faces.begin(), art.faces.end());

    Node& gameNode = root.createChild("Game");
    auto& game = gameNode.addComponent<match::Game>();
    gameNode.addComponent<services::ReviewRequest>();
    addComputerPlayer(gameNode);

    game.cardPrefab = &buildCardTemplate(app, templates);
    Node& boardNode = buildBoard(app, canvas, game);
    const PlayerArea p1 = buildPlayerArea(canvas, boardNode, 1, player1Side);
    const PlayerArea p2 = buildPlayerArea(canvas, boardNode, 2, player2Side);
    game.player1Deck = p1.deck;
    game.player2Deck = p2.deck;
    game.player1Score = p1.score;
    game.player2Score = p2.score;
    game.player1Dealer = p1.dealerMarker;
    game.player2Dealer = p2.dealerMarker;

    // [Turn controls]
    auto& confirmButton = button(canvas, "ConfirmBtn", "Confirm", player1Side.confirm, confirmSize, nullptr);
    auto& confirm = confirmButton.node().addComponent<table::ConfirmBtn>();
    confirmButton.onClick = [&confirm] { confirm.OnButtonPress(); };
    auto& undoButton = button(canvas, "UndoBtn", "Undo", player1Side.undo, undoSize, nullptr, colours::secondaryButton);
    auto& undo = undoButton.node().addComponent<table::UndoBtn>();
    undoButton.onClick = [&undo] { undo.OnButtonPress(); };
    confirm.undoBtn = &undo;
    game.confirmBtn = &confirmButton.node();
    game.undoBtn = &undoButton.node();
    for (Node* card = game.cardPrefab; card != nullptr; card = nullptr) {
        auto* drag = card->getComponent<table::DragAndDrop>();
        drag->confirmBtn = &confirm;
        drag->undoBtn = &undo;
        drag->gameBoard = &boardNode;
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

    // [Turn cues] who is to move, where the controls stand for each player, the last card placed.
    auto& cue = gameNode.addComponent<table::TurnCue>();
    cue.cues = {p1.turnCue, p2.turnCue};
    cue.names = {p1.name, p2.name};
    cue.confirmAt = {player1Side.confirm, player2Side.confirm};
    cue.undoAt = {player1Side.undo, player2Side.undo};
    auto& lastCard = gameNode.addComponent<table::LastCardMark>();
    lastCard.frame = &frameRing(boardNode, "LastCardMark", colours::lastCard, boardRingDepth, 7, 1);

    // [Hint] in Confirm's place while a person is to move and has not dropped the card (local games only);
    // the ring on the cell it names, and its line in the board's bottom margin, which the hand labels use
    // only between rounds.
    auto& hintButton = button(canvas, "HintBtn", "Hint", player1Side.confirm, confirmSize, nullptr, colours::secondaryButton);
    hintButton.node().setActive(false);
    auto& hint = gameNode.addComponent<table::HintBtn>();
    hint.game = &game;
    hint.source = &gameNode.addComponent<opponent::HintAdvisor>();
    hint.button = &hintButton.node();
    hint.buttonAt = {player1Side.confirm, player2Side.confirm};
    confirm.samePlace = &hintButton.node();
    hintButton.onClick = [&hint] { hint.OnButtonPress(); };
    // Corners in front of the cursor's whole ring: on one cell the two show as a blue ring with pink corners.
    hint.mark = &frameRing(boardNode, "HintMark", colours::hint, boardRingDepth - 0.15f, 9, 1, 0.25f);
    hint.hintText = &label(boardNode, "HintText", "",
                           {board::gridX, board::gridY - board::height / 2 - board::marginBottom / 2},
                           {board::elementWidth - 20, board::marginBottom - 6}, 28, colours::hint);
    hint.hintText->node().setActive(false);
    hint.summaryText = panels.hintsUsedText;

    // [In-game menu and notices]
    Node& menuNode = root.createChild("InGameMenu");
    auto& menu = menuNode.addComponent<menus::InGameMenu>();
    buildInGameMenu(canvas, menu, game, menuButtonAt);
    game.inGameMenu = &menu;

    Node& inputNode = root.createChild("UserInput");
    auto& userInput = inputNode.addComponent<table::UserInput>();
    userInput.menuPanel = menu.inGameMenuPanel;
    userInput.confirmBtn = &confirm;
    userInput.undoBtn = &undo;

    // [Keyboard play]
    auto& keys = inputNode.addComponent<table::KeyboardPlay>();
    keys.game = &game;
    keys.userInput = &userInput;
    keys.menu = &menu;
    keys.handSummary = game.handSummary->getComponent<table::HandSummary>();
    keys.newGameBtn = panels.newGameButton;
    keys.notices = {game.waitingPanel,      game.opponentAwayPanel,     game.opponentDisconnectedPanel,
                    game.reconnectingPanel, game.selfDisconnectedPanel, game.winClaimedPanel};
    keys.cursor = &frameRing(boardNode, "KeyboardCursor", colours::focus, boardRingDepth - 0.1f, 7, 1);
    keys.focusRing = &frameRing(canvas, "FocusRing", colours::focus, focusRingDepth, 8, 6);
    keys.hint = &hint;

    Node& namesNode = root.createChild("LoadPrefs");
    auto& names = namesNode.addComponent<menus::LoadPrefs>();
    names.player1Text = p1.name;
    names.player2Text = p2.name;
    names.scoringSummaryPlayer1Text = panels.summaryPlayer1Name;
    names.scoringSummaryPlayer2Text = panels.summaryPlayer2Name;

    // [Wide windows] the same table laid out across a design area on its side.
    addWideLayout(root, canvas, cue, hint);

    // [Banner] at the top centre, in the band that the layout keeps free for it, on devices with ads.
    if (const auto* adSettings = app.findService<services::AdProjectSettings>();
        adSettings != nullptr && app.findService<services::AdService>() != nullptr) {
        Node& adsNode = root.createChild("AdScript");
        adsNode.addComponent<services::AdScript>()._androidAdUnitId = adSettings->adUnitId;
        const menus::MainMenuController& places = buildBannerPlaces(root, canvas);
        keys.places = {places.statsResetConfirmPanel, places.statsScreen, places.howToPlayScreen};
    }
}

}  // namespace screens
