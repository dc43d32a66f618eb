/*
 * Builds the how-to-play panel, the statistics screen and its reset confirmation from fixed
 * positions, with small tables driving the repeated lines. Each panel ends up hidden and stored in
 * a pointer of the controller passed in, and its buttons call that same controller by reference,
 * so the controller must outlive them. buildStatistics also fills the controller's label pointers.
 * buildBannerPlaces makes a separate controller, runs both builders for it, and then shrinks and
 * lowers the two main boxes.
 */
#include "screens/MenuPanels.h"

#include <array>
#include <string>

#include "engine/Button.h"
#include "engine/Node.h"
#include "engine/TextLabel.h"
#include "menus/MainMenuController.h"
#include "screens/Widgets.h"
#include "table/FitToParent.h"

namespace screens {

using engine::Node;
using engine::TextLabel;
using engine::Vec2;

namespace {

// These two sizes are tied to the fixed places further down. Six rows of 38 starting at 32 end at
// -177, and the paragraph below them begins at -178; the six key rows end at -591, and the hint
// begins at -594. A taller row or a seventh one needs everything beneath it moved.
constexpr float bodySize = 32;
constexpr float rowHeight = 38;  // a line of a table of the how-to-play panel

// The place is the centre of a box 940 wide, so at x = 0 the left-aligned text starts at -470. The
// paragraphs and table columns are placed to share that margin.
TextLabel& heading(Node& parent, const std::string& name, const std::string& text, Vec2 at) {
    auto& title = label(parent, name, text, at, {940, 56}, 44, colours::button);
    title.bold = true;
    title.align = engine::TextAlign::left;
    return title;
}

// `at` is the centre of the text box, not its left edge: a box 560 wide at x = 200 starts at -80.
TextLabel& paragraph(Node& parent, const std::string& name, const std::string& text, Vec2 at, Vec2 size) {
    auto& body = label(parent, name, text, at, size, bodySize, colours::softText);
    body.align = engine::TextAlign::left;
    return body;
}

// The board in small: the crib diagonal in gold, the starter card on the centre cell, player 1's rows
// marked at the left and player 2's columns above.
void buildBoardPicture(Node& parent, Vec2 centre) {
    constexpr float cell = 52;
    constexpr float step = 58;
    Node& picture = place(parent, "BoardPicture", centre, {5 * step + 40, 5 * step + 40});
    // The grid is shifted 10 to the right and 10 down inside the picture, which leaves room for
    // the marks at the left and above. The same shift of 10 appears in every position below and
    // has to change with it.
    rectangle(picture, "Felt", {10, -10}, {5 * step + 12, 5 * step + 12}, colours::feltDark, 0);
    for (int n = 0; n < 25; ++n) {
        const int row = n / 5;
        const int column = n % 5;
        const bool crib = (row + column) == 4;
        // Cells run row by row from the top left with y growing upwards: cell 0 lies at {-106,
        // 106} and cell 12 at {10, -10}.
        const Vec2 at{10 + (column - 2) * step, -10 + (2 - row) * step};
        rectangle(picture, "Cell" + std::to_string(n), at, {cell, cell},
                  crib ? engine::Color{1, 0.85f, 0.35f, 0.55f} : engine::Color{1, 1, 1, 0.16f}, -0.01f);
        // Cell 12 is row 2, column 2, the centre. It lies on the crib diagonal as well, so the
        // smaller starter card leaves a gold edge showing round it.
        if (n == 12) {
            rectangle(picture, "Starter", at, {cell - 16, cell - 6}, {0.98f, 0.97f, 0.93f, 1}, -0.02f);
            auto& mark = label(picture, "StarterMark", "S", at, {cell - 16, cell - 6}, 30, colours::darkText);
            mark.bold = true;
            // The label is made without a depth, so it is set here: -0.03 brings the letter in
            // front of the card at -0.02.
            mark.node().setLocalPosition({at.x, at.y, -0.03f});
        }
    }
    // Row marks at the left (player 1), column marks above (player 2).
    for (int line = 0; line < 5; ++line) {
        // The marks stand just outside the felt. Its left edge is at 10 - 151 = -141, and a row
        // mark centred on -147 and 8 wide ends at -143. The column marks clear the top edge by the
        // same 2 units.
        rectangle(picture, "RowMark" + std::to_string(line), {10 - 2.5f * step - 12, -10 + (2 - line) * step},
                  {8, cell - 10}, colours::highlight, -0.01f);
        rectangle(picture, "ColumnMark" + std::to_string(line), {10 + (line - 2) * step, -10 + 2.5f * step + 12},
                  {cell - 10, 8}, colours::highlight, -0.01f);
    }
}

}  // namespace

Node& buildHowToPlay(Node& canvas, menus::MainMenuController& controller) {
    Node& screen = blockingPanel(canvas, "HowToPlayScreen", {0, 0}, {1080, 1920}, colours::backdrop, overlayDepth);
    screen.addComponent<table::FitToParent>();
    // The contents nearly fill this box: its bottom is at -930 and the Close button ends at -920,
    // so added text has to take its space from something else.
    Node& box = rectangle(screen, "Box", {0, 0}, {1020, 1860}, colours::solidPanel, -0.05f);
    label(box, "Title", "How to Play", {0, 860}, {940, 90}, 72).bold = true;

    buildBoardPicture(box, {-290, 660});
    paragraph(box, "Board",
              "Pellandry is played on a 5 x 5 grid. Player 1 scores the five rows and player 2 the five "
              "columns. The gold diagonal is the crib: it scores for the dealer.",
              {200, 660}, {560, 300});

    heading(box, "TurnsHeading", "The deal and your turn", {0, 462});
    paragraph(box, "Turns",
              "Each round one player deals, and the deal alternates. Each player gets a stack of 12 cards, and "
              "a starter card goes face up on the centre cell. The dealer's opponent moves first. On your turn "
              "you see only your top card: tap an empty cell or drag the card onto it, then press Confirm (or "
              "Undo to take it back).",
              {0, 310}, {940, 240});

    heading(box, "ScoringHeading", "Scoring", {0, 160});
    paragraph(box, "Scoring",
              "When all 25 cells are full, each row, column and the crib scores as a five-card hand:",
              {0, 92}, {940, 80});
    // Used for both tables of the panel. The pointers refer to string literals, so nothing has to
    // be kept alive or freed.
    struct Row {
        const char* left;
        const char* right;
    };
    const std::array<Row, 6> combinations{{
        {"Fifteen: cards that add up to 15", "2 each"},
        {"Pair", "2"},
        {"Three of a kind", "6"},
        {"Four of a kind", "12"},
        {"Run of 3, 4 or 5 cards in sequence", "3, 4 or 5"},
        {"Flush: all five cards of one suit", "5"},
    }};
    float y = 32;
    for (std::size_t i = 0; i < combinations.size(); ++i) {
        const std::string n = std::to_string(i);
        // The left text is 720 wide from -470 to 250, and the points are right-aligned in a box
        // from 250 to 470, so the two meet without overlapping and the numbers line up at the
        // right margin.
        paragraph(box, "Combination" + n, combinations[i].left, {-110, y}, {720, rowHeight});
        auto& points = label(box, "Points" + n, combinations[i].right, {360, y}, {220, rowHeight}, bodySize, colours::text);
        points.bold = true;
        points.align = engine::TextAlign::right;
        y -= rowHeight;
    }
    paragraph(box, "CardValues",
              "Aces count 1 and face cards 10. In a run the ace is low only and J, Q, K rank 11, 12, 13: "
              "Q-K-A is no run. A card can score in several combinations.",
              {0, -238}, {940, 120});

    // The keys as the table's keyboard play takes them.
    heading(box, "KeysHeading", "Keys and the hint", {0, -330});
    const std::array<Row, 6> keys{{
        {"Arrow keys", "move the cursor over empty cells"},
        {"Enter or Space", "place the card, then confirm it"},
        {"Backspace", "take the card back"},
        {"H", "the hint"},
        {"Escape", "the menu"},
        {"Tab", "from button to button of a panel"},
    }};
    // y is reused for the second table and must be set again, as the first loop leaves it at -196.
    y = -382;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string n = std::to_string(i);
        auto& key = label(box, "Key" + n, keys[i].left, {-330, y}, {280, rowHeight}, bodySize, colours::text);
        key.bold = true;
        key.align = engine::TextAlign::left;
        paragraph(box, "KeyAction" + n, keys[i].right, {150, y}, {640, rowHeight});
        y -= rowHeight;
    }
    paragraph(box, "Hint",
              "H or the Hint button (in a game on one device) rings the best cell for your card and says why.",
              {0, -634}, {940, 80});

    heading(box, "WinningHeading", "Winning", {0, -712});
    paragraph(box, "Winning",
              "Round scores add up. After a round that brings a total to 121 or more, the higher total wins.",
              {0, -782}, {940, 80});

    button(box, "HowToPlayCloseButton", "Close", {0, -872}, {400, 96}, [&controller] { controller.closeHowToPlay(); });
    screen.setActive(false);
    // The pointer is what the controller works with; the returned reference spares
    // buildBannerPlaces a search for the panel.
    controller.howToPlayScreen = &screen;
    return screen;
}

void buildStatistics(Node& canvas, menus::MainMenuController& c) {
    using menus::MainMenuController;
    Node& screen = blockingPanel(canvas, "StatsScreen", {0, 0}, {1080, 1920}, colours::backdrop, overlayDepth);
    screen.addComponent<table::FitToParent>();
    Node& box = rectangle(screen, "Box", {0, 0}, {1000, 1120}, colours::solidPanel, -0.05f);
    label(box, "Title", "Statistics", {0, 460}, {900, 90}, 72).bold = true;

    // Columns are 160 wide and 165 apart. The first starts at -185, clear of the captions that end
    // at -200, and the last ends at 470.
    constexpr std::array<float, 4> columnX{-105, 60, 225, 390};
    constexpr std::array<const char*, 4> columnHeadings{"Wins", "Games", "Win %", "Best"};
    for (std::size_t k = 0; k < columnX.size(); ++k)
        label(box, std::string(columnHeadings[k]) + "Heading", columnHeadings[k], {columnX[k], 330}, {160, 50}, 36,
              colours::button)
            .bold = true;

    using Label = engine::TextLabel* MainMenuController::*;
    struct Row {
        const char* caption;
        const char* prefix;  // of the label names
        std::array<Label, 4> labels;
    };
    // The labels of a row are in the order wins, games, percent, best, as are columnX,
    // columnHeadings and labelSuffixes. All are indexed by the same k, so reordering one alone
    // would put numbers under the wrong heading.
    const std::array<Row, 6> rows{{
        {"All games", "Total",
         {&MainMenuController::totalWinsText, &MainMenuController::totalTotalText,
          &MainMenuController::totalPercentText, &MainMenuController::totalBestScoreText}},
        {"Easy", "Easy",
         {&MainMenuController::easyWinsText, &MainMenuController::easyTotalText, &MainMenuController::easyPercentText,
          &MainMenuController::easyBestScoreText}},
        {"Normal", "Normal",
         {&MainMenuController::normalWinsText, &MainMenuController::normalTotalText,
          &MainMenuController::normalPercentText, &MainMenuController::normalBestScoreText}},
        {"Hard", "Hard",
         {&MainMenuController::hardWinsText, &MainMenuController::hardTotalText, &MainMenuController::hardPercentText,
          &MainMenuController::hardBestScoreText}},
        {"Expert", "Expert",
         {&MainMenuController::expertWinsText, &MainMenuController::expertTotalText,
          &MainMenuController::expertPercentText, &MainMenuController::expertBestScoreText}},
        {"Online", "Online",
         {&MainMenuController::onlineWinsText, &MainMenuController::onlineTotalText,
          &MainMenuController::onlinePercentText, &MainMenuController::onlineBestScoreText}},
    }};
    constexpr std::array<const char*, 4> labelSuffixes{"WinsText", "TotalText", "PercentText", "BestScoreText"};
    float y = 240;
    // The rows fall at 240, 130, 40, -50, -140 and -230: the total has a band, bold type and a
    // wider step of 110 to set it apart from the others. y ends at -320, which puts the note at
    // -350, ending 10 above the buttons. Another row would not fit without moving them.
    for (const Row& row : rows) {
        const std::string prefix = row.prefix;
        if (prefix == "Total") rectangle(box, "TotalRowBand", {0, y}, {940, 80}, {1, 1, 1, 0.06f}, -0.01f);
        auto& caption = label(box, prefix + "Caption", row.caption, {-335, y}, {270, 60}, 42);
        caption.align = engine::TextAlign::left;
        caption.bold = prefix == "Total";
        // Each label is made with "0" and its address written through the member pointer into the
        // controller. Node names join prefix and suffix, such as EasyWinsText; the first row gives
        // TotalTotalText for its games.
        for (std::size_t k = 0; k < row.labels.size(); ++k)
            c.*row.labels[k] = &label(box, prefix + labelSuffixes[k], "0", {columnX[k], y}, {160, 60}, 46);
        y -= prefix == "Total" ? 110 : 90;
    }
    label(box, "Note",
          "Best is the highest score of one round. Games of two players on one device are not counted.",
          {0, y - 30}, {900, 90}, 30, colours::softText);

    // This button only asks for the confirmation; resetStats is called from the dialog's own Reset
    // button.
    button(box, "StatsResetButton", "Reset", {-210, -460}, {340, 110}, [&c] { c.showStatsResetConfirmation(); },
           colours::secondaryButton);
    button(box, "StatsCloseButton", "Close", {210, -460}, {340, 110}, [&c] { c.closeStats(); });
    screen.setActive(false);
    c.statsScreen = &screen;

    // The confirmation is a child of the canvas, not of the statistics screen, so hiding one does
    // not hide the other. dialogDepth is nearer than overlayDepth, which puts it over the
    // statistics while both are shown.
    Node& confirm = blockingPanel(canvas, "StatsResetConfirmPanel", {0, 0}, {1080, 1920}, colours::backdrop, dialogDepth);
    confirm.addComponent<table::FitToParent>();
    Node& dialog = rectangle(confirm, "Box", {0, 0}, {860, 520}, colours::solidPanel, -0.05f);
    label(dialog, "Message", "Reset all statistics?", {0, 150}, {780, 80}, 56).bold = true;
    // Two lines of even length, broken by hand, so no word is left alone on a line of its own.
    label(dialog, "Detail", "Wins, games played and best scores\nall go back to 0.", {0, 20}, {780, 110}, 38,
          colours::softText);
    // Cancel is the highlighted choice; the destructive Reset is drawn plain.
    button(dialog, "ConfirmResetButton", "Reset", {-200, -140}, {320, 110}, [&c] { c.resetStats(); },
           colours::secondaryButton);
    button(dialog, "CancelResetButton", "Cancel", {200, -140}, {320, 110}, [&c] { c.cancelStatsReset(); });
    confirm.setActive(false);
    c.statsResetConfirmPanel = &confirm;
}

menus::MainMenuController& buildBannerPlaces(Node& root, Node& canvas) {
    auto& places = root.createChild("BannerPlaces").addComponent<menus::MainMenuController>();
    // This controller is given only the panels and labels built below. Its mainMenu, newGameMenu
    // and gameSetupMenu are not set here, unlike those of the controller in buildMenuScreen.
    places.menuScreen = false;
    // Under the band at the top that the banner lies over, a little smaller.
    constexpr float bannerBand = 150;
    // The scale is 1750 / 1920, about 0.911. The rules box, 1860 high, shrinks to about 1695 and,
    // lowered by 75, reaches up to about 773, below the band's lower edge at 810; its bottom stays
    // inside the screen at about -923.
    constexpr float scale = (1920 - bannerBand - 20) / 1920;
    Node& rules = buildHowToPlay(canvas, places);
    buildStatistics(canvas, places);
    // statsScreen is set by buildStatistics, so this loop has to follow it. The reset confirmation
    // is left as built: its box is 520 high and centred, so it ends far below the band.
    for (Node* screen : {&rules, places.statsScreen}) {
        Node& box = *screen->findChild("Box");
        box.setLocalScale({scale, scale, 1});
        // Only the height changes; the box's own depth is passed back in so that it stays in front
        // of its backdrop.
        box.setLocalPosition({0, -bannerBand / 2, box.localPosition().z});
    }
    return places;
}

}  // namespace screens
