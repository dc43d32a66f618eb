#include "screens/GameScreenExtras.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/App.h"
#include "engine/Button.h"
#include "engine/Picture.h"
#include "engine/TextLabel.h"
#include "match/Game.h"
#include "menus/InGameMenu.h"
#include "net/Multiplayer.h"
#include "screens/GameScreen.h"
#include "screens/ScreenNames.h"
#include "screens/Widgets.h"
#include "table/HandClick.h"
#include "table/FitToParent.h"
#include "table/FocusFrame.h"
#include "table/HandSummary.h"
#include "table/NextRoundBtn.h"

namespace screens {

using engine::Node;
using engine::TextLabel;
using engine::Vec2;

namespace {

constexpr float summaryDepth = -5;

// The round summary's two boxes, over the players' bands: the banner's band and the menu button above the
// scores stay clear, and so do the hand labels below the board above the result.
namespace summaryLayout {
constexpr float menuButtonRight = -385;  // of the menu button in the corner of player 2's band (GameScreen.cpp)
constexpr engine::Vec2 scoresSize{530 - (menuButtonRight + 15), board::bannerBottom - board::top - 8};
constexpr engine::Vec2 scoresAt{530 - scoresSize.x / 2, (board::bannerBottom + board::top) / 2};
constexpr engine::Vec2 resultSize{1060, board::bottom + 960 - 8};
constexpr engine::Vec2 resultAt{0, (board::bottom - 960) / 2};
constexpr float controlX = 300;
constexpr engine::Vec2 controlSize{360, 110};
}  // namespace summaryLayout
constexpr float handSummaryDepth = -6;
constexpr float noticeDepth = -7;
constexpr float menuDepth = -8;

// The hand labels lie in the board's right and bottom margins, under the board element, so they scale
// with it and stay clear of the round summary.
void buildHandLabels(Node& canvas, RoundPanels& panels, table::HandSummary& summaryScript, Node& handSummaryPanel,
                     const std::array<Node*, 5>& summaryCards) {
    Node& boardNode = *canvas.findChild("GameBoard");
    // In front of the board's cards and behind the round summary, as on the canvas.
    const float depth = summaryDepth + 0.5f - boardNode.localPosition().z;
    Node& container = place(boardNode, "HandSummaryButtons", {0, 0}, {board::elementWidth, board::elementHeight}, depth);
    container.setActive(false);
    panels.handLabels = &container;

    const auto addLabel = [&](const std::string& handName, engine::Vec2 at, engine::Vec2 size) -> Node& {
        auto& control = button(container, handName, "", at, size, nullptr, {0.98f, 0.93f, 0.75f, 0.95f});
        auto& click = control.node().addComponent<table::HandClick>();
        click.scoringSummary = panels.scoringSummary;
        click.handSummary = &handSummaryPanel;
        click.cards = summaryCards;
        click.handSummaryScript = &summaryScript;
        control.onClick = [&click, handName] { click.OnButtonPress(handName); };
        // The points go on the first child; the caption the button made is that child.
        control.node().child(0).getComponent<TextLabel>()->fontSize = 38;
        return control.node();
    };
    const float labelsX = board::gridX + board::width / 2 + 14 + 30;  // clear of the board's felt
    const float labelsY = board::gridY - board::height / 2 - 16 - 35;
    for (int d = 0; d < 5; ++d) {
        const float y = board::gridY + board::height / 2 - board::cellHeight / 2 - d * (board::cellHeight + board::gap);
        addLabel("Row" + std::to_string(d), {labelsX, y}, {60, 80});
        const float x = board::gridX - board::width / 2 + board::cellWidth / 2 + d * (board::cellWidth + board::gap);
        addLabel("Column" + std::to_string(d), {x, labelsY}, {120, 70});
    }
    // The crib's label takes the corner below the row labels, tinted like the crib cells and named above.
    Node& crib = addLabel("Crib", {labelsX, labelsY}, {60, 70});
    crib.getComponent<engine::Picture>()->tint = {1, 0.85f, 0.35f, 0.95f};
    label(container, "CribCaption", "Crib", {labelsX, labelsY + 60}, {72, 36}, 26);
}

Node& buildHandSummary(Node& canvas, table::HandSummary*& script, std::array<Node*, 5>& cards) {
    // Opaque: nothing of the board or the round's controls may show through the breakdown.
    Node& panel = blockingPanel(canvas, "HandSummary", {0, board::gridCentreY}, {1000, 1300}, colours::solidPanel,
                                handSummaryDepth);
    panel.setActive(false);
    auto& summary = panel.addComponent<table::HandSummary>();
    script = &summary;

    Node& title = place(panel, "HandSummaryTitle", {0, 570}, {900, 80}, -0.05f);
    auto& titleText = title.addComponent<TextLabel>("Hand Summary", 56);
    titleText.color = colours::text;
    titleText.bold = true;
    summary.handSummaryTitle = &title;

    for (int i = 0; i < 5; ++i) {
        Node& card = place(panel, "Card" + std::to_string(i), {-360.0f + 180 * i, 380}, {board::cardWidth, board::cardHeight}, -0.05f);
        card.addComponent<engine::Picture>();
        cards[static_cast<std::size_t>(i)] = &card;
    }

    struct Line {
        const char* caption;
        TextLabel** count;
        TextLabel** points;
    };
    const Line lines[] = {
        {"Pairs", &summary.numberOfPairs, &summary.pairsScore},
        {"Three of a kind", &summary.numberOfTriplets, &summary.tripletsScore},
        {"Four of a kind", &summary.numberOfQuadruplets, &summary.quadrupletsScore},
        {"Runs of three", &summary.numberOfRunsOfThree, &summary.runsOfThreeScore},
        {"Runs of four", &summary.numberOfRunsOfFour, &summary.runsOfFourScore},
        {"Runs of five", &summary.numberOfRunsOfFive, &summary.runsOfFiveScore},
        {"Fifteens", &summary.numberOfFifteens, &summary.fifteensScore},
        {"Flush", &summary.flush, &summary.flushScore},
    };
    label(panel, "CountHeading", "Count", {170, 220}, {200, 50}, 36).color = colours::button;
    label(panel, "PointsHeading", "Points", {360, 220}, {200, 50}, 36).color = colours::button;
    float y = 160;
    for (const Line& line : lines) {
        auto& caption = label(panel, std::string(line.caption), line.caption, {-200, y}, {500, 56}, 42);
        caption.align = engine::TextAlign::left;
        *line.count = &label(panel, std::string(line.caption) + "Count", "0", {170, y}, {200, 56}, 42);
        *line.points = &label(panel, std::string(line.caption) + "Points", "0", {360, y}, {200, 56}, 42);
        y -= 66;
    }
    auto& totalCaption = label(panel, "TotalCaption", "Total", {-200, y - 10}, {500, 64}, 50);
    totalCaption.align = engine::TextAlign::left;
    totalCaption.bold = true;
    summary.total = &label(panel, "Total", "0", {360, y - 10}, {200, 64}, 50);
    summary.total->bold = true;

    summary.prevButton = &button(panel, "PrevButton", "<", {-380, -560}, {140, 100}, [&summary] { summary.OnPrevClick(); }).node();
    summary.nextButton = &button(panel, "NextButton", ">", {380, -560}, {140, 100}, [&summary] { summary.OnNextClick(); }).node();
    button(panel, "CloseButton", "Close", {0, -560}, {280, 100}, [&summary] { summary.Close(); }, colours::secondaryButton);
    return panel;
}

// While the other player is away, how long the room still keeps its place, counted down on this device's
// clock from what the room said when it dropped.
class AwayCountdown final : public engine::Behaviour<AwayCountdown> {
public:
    TextLabel* secondsLeft = nullptr;

protected:
    void onUpdate() override {
        if (secondsLeft == nullptr) return;
        double until = 0;
        for (const net::Member& member : net::multiplayer(app()).otherMembers())
            if (member.isInactive) until = std::max(until, member.placeKeptUntil);
        const double left = std::max(0.0, std::ceil(until - app().clock().realTime));
        secondsLeft->text = std::to_string(static_cast<long long>(left)) + " seconds left";
    }
};

// A notice over the board: a backdrop that dims the whole screen and takes every press, and on it a box
// with the message at the top, a line of detail under it if the notice has one, and its controls below,
// each part in a place of its own. The parts lie on the box, so they are drawn in front of it; the box grows
// with the parts. Only one notice shows at a time (match::Game::Notice), so each dims the board once.
struct NoticeControl {
    std::string name;
    std::string caption;
    std::function<void()> onClick;
    engine::Color colour = colours::secondaryButton;
};

struct NoticeParts {
    Node* panel = nullptr;
    TextLabel* detail = nullptr;
    std::vector<Node*> controls;  // in the order given
};

namespace noticeLayout {
constexpr float width = 860;
constexpr float padding = 40;
constexpr float messageHeight = 250;  // four lines of the message's size
constexpr float messageSize = 50;
constexpr float detailHeight = 64;
constexpr float controlHeight = 100;
constexpr Vec2 controlSize{440, controlHeight};
constexpr float gap = 24;
}  // namespace noticeLayout

NoticeParts notice(Node& canvas, const std::string& name, const std::string& text, bool withDetail,
                   std::vector<NoticeControl> controls) {
    namespace layout = noticeLayout;
    const float height = 2 * layout::padding + layout::messageHeight + (withDetail ? layout::gap + layout::detailHeight : 0) +
                         static_cast<float>(controls.size()) * (layout::gap + layout::controlHeight);
    NoticeParts parts;
    parts.panel = &blockingPanel(canvas, name, {0, 0}, {1080, 1920}, colours::backdrop, noticeDepth);
    parts.panel->addComponent<table::FitToParent>();
    // Opaque: a card under it would show through its writing.
    Node& box = rectangle(*parts.panel, "Box", {0, 0}, {layout::width, height}, colours::solidPanel, -0.05f);
    float top = height / 2 - layout::padding;
    const auto nextPlace = [&top](float placeHeight) {
        const float middle = top - placeHeight / 2;
        top -= placeHeight + layout::gap;
        return middle;
    };
    const float textWidth = layout::width - 2 * layout::padding;
    auto& message = label(box, "Message", text, {0, nextPlace(layout::messageHeight)}, {textWidth, layout::messageHeight},
                          layout::messageSize);
    message.bold = true;
    if (withDetail) {
        parts.detail = &label(box, "SecondsLeft", "", {0, nextPlace(layout::detailHeight)}, {textWidth, layout::detailHeight}, 44);
        parts.detail->color = colours::softText;
    }
    for (NoticeControl& control : controls)
        parts.controls.push_back(&button(box, control.name, control.caption, {0, nextPlace(layout::controlHeight)},
                                         layout::controlSize, std::move(control.onClick), control.colour)
                                      .node());
    parts.panel->setActive(false);
    return parts;
}

NoticeControl mainMenu(menus::InGameMenu& menu) {
    return {"MainMenuButton", "Main Menu", [&menu] { menu.MainMenu(); }};
}

NoticeControl claimWin(match::Game& game) {
    return {"ClaimWinButton", "Claim the win", [&game] { game.claimWin(); }, colours::button};
}

// The notices of the game screen: waiting for the other player's round, the other player away (with the
// seconds its place is still kept) or gone, this device reconnecting or cut off, and the match claimed by
// the other player. The claim of the win waits, hidden, on the away and the departure notices.
void buildNotices(Node& canvas, menus::InGameMenu& menu, match::Game& game) {
    game.waitingPanel = notice(canvas, "WaitingPanel", "Waiting for your opponent...", false, {}).panel;

    const NoticeParts away = notice(canvas, "OpponentAwayPanel",
                                    "Your opponent's connection dropped. Waiting for them to return...", true,
                                    {claimWin(game), mainMenu(menu)});
    away.panel->addComponent<AwayCountdown>().secondsLeft = away.detail;
    game.opponentAwayPanel = away.panel;

    const NoticeParts gone =
        notice(canvas, "OpponentDisconnectedPanel", "Your opponent has left the game.", false, {claimWin(game), mainMenu(menu)});
    game.opponentDisconnectedPanel = gone.panel;
    game.opponentLeftText = gone.panel->findDescendant("Message")->getComponent<TextLabel>();

    for (const NoticeParts* claimOn : {&away, &gone}) {
        claimOn->controls.front()->setActive(false);
        game.claimWinButtons.push_back(claimOn->controls.front());
    }

    game.reconnectingPanel = notice(canvas, "ReconnectingPanel", "Connection lost. Reconnecting...", false, {mainMenu(menu)}).panel;
    game.selfDisconnectedPanel = notice(canvas, "SelfDisconnectedPanel", "The connection was lost.", false, {mainMenu(menu)}).panel;
    game.winClaimedPanel = notice(canvas, "WinClaimedPanel", "Your opponent claimed the win while you were away.", false,
                                  {mainMenu(menu)})
                               .panel;
}

}  // namespace

RoundPanels buildRoundPanels(engine::App& app, Node& canvas, match::Game& game) {
    RoundPanels panels;
    // The summary leaves the whole board in sight, with the hand labels beside it: the scores take player
    // 2's band (clear of the menu button), the result and the way on player 1's band. The panel itself is
    // the two boxes' holder and draws nothing.
    Node& summary = place(canvas, "ScoringSummary", {0, 0}, {1080, 1920}, summaryDepth);
    summary.setActive(false);
    panels.scoringSummary = &summary;
    namespace layout = summaryLayout;
    Node& scores = blockingPanel(summary, "Scores", layout::scoresAt, layout::scoresSize, colours::solidPanel, 0);
    const float headingY = 80;
    const float nameX = -180;
    const engine::Vec2 nameSize{500, 60};
    const float roundX = 200;
    const float totalX = 350;
    const engine::Vec2 numberSize{150, 60};
    auto& title = label(scores, "Title", "Round complete", {nameX, headingY}, {nameSize.x, 64}, 50);
    title.bold = true;
    title.align = engine::TextAlign::left;
    label(scores, "RoundHeading", "Round", {roundX, headingY}, {numberSize.x, 50}, 36).color = colours::button;
    label(scores, "TotalHeading", "Total", {totalX, headingY}, {numberSize.x, 50}, 36).color = colours::button;
    const auto nameLabel = [&](const std::string& name, float y) -> TextLabel* {
        auto& text = fitted(label(scores, name, "", {nameX, y}, nameSize, 46));
        text.align = engine::TextAlign::left;
        return &text;
    };
    panels.summaryPlayer1Name = nameLabel("Player1Text", 5);
    panels.summaryPlayer2Name = nameLabel("Player2Text", -70);
    game.player1RoundScore = &label(scores, "Player1RoundScore", "0", {roundX, 5}, numberSize, 50);
    game.player2RoundScore = &label(scores, "Player2RoundScore", "0", {roundX, -70}, numberSize, 50);
    game.player1TotalScore = &label(scores, "Player1TotalScore", "0", {totalX, 5}, numberSize, 50);
    game.player2TotalScore = &label(scores, "Player2TotalScore", "0", {totalX, -70}, numberSize, 50);

    // The result: the winner's line over the hints used, at the left; the way on at the right, with room
    // for the focus ring around it.
    Node& result = blockingPanel(summary, "Result", layout::resultAt, layout::resultSize, colours::solidPanel, 0);
    const float textX = -230;
    const engine::Vec2 textSize{540, 80};
    panels.winnerText = &label(result, "WinnerText", "", {textX, 45}, textSize, 64, colours::button);
    panels.winnerText->bold = true;
    fitted(*panels.winnerText, 40);
    panels.winnerText->node().setActive(false);
    // table::HintBtn writes it and hides it online.
    panels.hintsUsedText = &label(result, "HintsUsedText", "", {textX, -55}, {textSize.x, 44}, 34, colours::softText);
    auto& newGame = button(result, "NewGameBtn", "New Game", {layout::controlX, 0}, layout::controlSize, nullptr);
    newGame.onClick = [&game] {
        if (game.inGameMenu != nullptr) game.inGameMenu->RestartGame();
    };
    newGame.node().setActive(false);
    panels.newGameButton = &newGame.node();

    // The next-round control is the match controller's own; it sits where the new-game control does.
    const engine::Vec2 nextAt{layout::resultAt.x + layout::controlX, layout::resultAt.y};
    auto& next = button(canvas, "NextRoundBtn", "Next Round", nextAt, layout::controlSize, nullptr);
    next.node().setLocalPosition({nextAt.x, nextAt.y, summaryDepth - 0.1f});
    auto& nextRound = next.node().addComponent<table::NextRoundBtn>();
    next.onClick = [&nextRound] { nextRound.OnButtonPress(); };
    next.node().setActive(false);
    panels.nextRoundButton = &next.node();

    table::HandSummary* summaryScript = nullptr;
    std::array<Node*, 5> summaryCards{};
    Node& handSummary = buildHandSummary(canvas, summaryScript, summaryCards);
    buildHandLabels(canvas, panels, *summaryScript, handSummary, summaryCards);
    summaryScript->scoringSummary = &summary;
    summaryScript->handSummaryButtons = panels.handLabels;

    game.scoringSummary = &summary;
    game.nextRoundBtn = panels.nextRoundButton;
    game.handSummary = &handSummary;
    game.handSummaryButtons = panels.handLabels;
    (void)app;
    return panels;
}

void buildInGameMenu(Node& canvas, menus::InGameMenu& menu, match::Game& game, engine::Vec2 menuButtonAt) {
    button(canvas, "MenuButton", "Menu", menuButtonAt, {140, 70}, [&menu] { menu.OpenMenu(); }, colours::secondaryButton);

    Node& panel = blockingPanel(canvas, "InGameMenuPanel", {0, 0}, {1080, 1920}, colours::backdrop, menuDepth);
    panel.addComponent<table::FitToParent>();
    panel.setActive(false);
    menu.inGameMenuPanel = &panel;

    // The menu's box and dialogs are opaque: they open over the round summary, which must not show through.
    Node& buttons = rectangle(panel, "MenuButtons", {0, 0}, {700, 760}, colours::solidPanel, -0.05f);
    buttons.setActive(false);
    menu.menuButtons = &buttons;
    label(buttons, "Title", "Menu", {0, 300}, {600, 80}, 64).bold = true;
    button(buttons, "ResumeButton", "Resume", {0, 160}, {480, 110}, [&menu] { menu.CloseMenu(); });
    button(buttons, "RestartButton", "Restart", {0, 30}, {480, 110}, [&menu] { menu.RestartGame(); }, colours::secondaryButton);
    button(buttons, "MainMenuButton", "Main Menu", {0, -100}, {480, 110}, [&menu] { menu.MainMenu(); }, colours::secondaryButton);
    button(buttons, "QuitButton", "Quit", {0, -230}, {480, 110}, [&menu] { menu.exitGame(); }, colours::secondaryButton);

    Node& waiting = rectangle(panel, "WaitingForRestart", {0, 0}, {800, 400}, colours::solidPanel, -0.05f);
    label(waiting, "Message", "Waiting for the host to accept the restart...", {0, 40}, {740, 160}, 44);
    waiting.setActive(false);
    menu.waitingForRestart = &waiting;

    Node& confirm = rectangle(panel, "ConfirmRestartDialog", {0, 0}, {800, 460}, colours::solidPanel, -0.05f);
    label(confirm, "Message", "Your opponent wants to restart the game.", {0, 110}, {740, 160}, 44);
    button(confirm, "AcceptButton", "Restart", {-180, -120}, {300, 110}, [&menu] { menu.RestartGame(); });
    button(confirm, "DeclineButton", "Keep playing", {180, -120}, {300, 110}, [&menu] { menu.CloseConfirmDialog(); },
           colours::secondaryButton);
    confirm.setActive(false);
    menu.confirmRestartDialog = &confirm;

    buildNotices(canvas, menu, game);
}

table::FocusFrame& frameRing(Node& parent, const std::string& name, engine::Color colour, float depth, float thickness,
                             float outset, float cornerShare) {
    Node& ring = place(parent, name, {0, 0}, {0, 0}, depth);
    for (const char* bar : {"Top", "Bottom", "Left", "Right"}) rectangle(ring, bar, {0, 0}, {0, 0}, colour, 0);
    if (cornerShare > 0)
        for (const char* bar : {"TopEnd", "BottomEnd", "LeftEnd", "RightEnd"}) rectangle(ring, bar, {0, 0}, {0, 0}, colour, 0);
    auto& frame = ring.addComponent<table::FocusFrame>();
    frame.thickness = thickness;
    frame.outset = outset;
    frame.cornerShare = cornerShare;
    ring.setActive(false);
    return frame;
}

}  // namespace screens
