/*
 * Builds the two hidden screens of the match browser, the list and the replay, and hands the
 * browser pointers to the parts it drives: row buttons, labels, cells, marks and fields. Control
 * comes back through the button callbacks, which hold a reference to the browser, so it must live
 * as long as the buttons. buildMatches creates the browser first and then fills it. addWideMatches
 * runs later: it finds the finished parts by node name and records a second set of places for them
 * in the layout, moving nothing itself. Renaming a node here can therefore change the wide layout
 * too.
 */
#include "screens/MatchesPanels.h"

#include <string>

#include "engine/App.h"
#include "engine/BoxCollider2D.h"
#include "engine/Button.h"
#include "engine/Node.h"
#include "engine/Picture.h"
#include "engine/TextInput.h"
#include "engine/TextLabel.h"
#include "screens/CardArt.h"
#include "screens/MatchesBrowser.h"
#include "screens/MenuPanels.h"
#include "screens/WideLayout.h"
#include "screens/WideTable.h"
#include "screens/Widgets.h"
#include "table/FitToParent.h"

namespace screens {

using engine::Node;
using engine::TextLabel;
using engine::Vec2;

namespace {

constexpr engine::Color fieldColour{0.97f, 0.97f, 0.94f, 1};
constexpr engine::Color playedColour{0.45f, 1.0f, 0.45f, 0.9f};
constexpr engine::Color bestColour{1.0f, 0.55f, 0.25f, 0.9f};

// The label added to the same node starts empty; it is there to give the typed text its size,
// colour and alignment.
engine::TextInput& pathField(Node& parent, const std::string& name, const std::string& placeholder, Vec2 at, Vec2 size) {
    Node& node = rectangle(parent, name, at, size, fieldColour, -0.02f);
    node.addComponent<engine::BoxCollider2D>();
    auto& input = node.addComponent<engine::TextInput>();
    input.placeholder = placeholder;
    input.characterLimit = 400;
    auto& look = node.addComponent<TextLabel>("", 34);
    look.color = colours::darkText;
    look.align = engine::TextAlign::left;
    return input;
}

// Starts empty: these lines get their text later, through the pointers kept in the browser.
TextLabel& line(Node& parent, const std::string& name, Vec2 at, Vec2 size, float fontSize,
                engine::Color colour = colours::softText) {
    return label(parent, name, "", at, size, fontSize, colour);
}

// A frame round a cell: four thin bars, drawn over the card.
Node& cellFrame(Node& board, const std::string& name, Vec2 size, engine::Color colour) {
    // The bars are centred on the edges of `size`, and each is one bar longer than its side so
    // that the corners close. For a card of 112 x 154 the top bar is 120 x 8 at y = 77: 4 units
    // lie over the card and 4 outside it, which still fits the gaps of 14 and 12 between the
    // board's cells.
    Node& frame = place(board, name, {0, 0}, size, -0.05f);
    constexpr float bar = 8;
    rectangle(frame, "Top", {0, size.y / 2}, {size.x + bar, bar}, colour, 0);
    rectangle(frame, "Bottom", {0, -size.y / 2}, {size.x + bar, bar}, colour, 0);
    rectangle(frame, "Left", {-size.x / 2, 0}, {bar, size.y + bar}, colour, 0);
    rectangle(frame, "Right", {size.x / 2, 0}, {bar, size.y + bar}, colour, 0);
    frame.setActive(false);
    return frame;
}

// A page has no files to type the path of: its records stay in the browser's storage.
bool takesFilePaths(const engine::App& app) { return app.platformName() != "Web"; }

void buildList(engine::App& app, Node& canvas, MatchesBrowser& b) {
    Node& screen = blockingPanel(canvas, "MatchesScreen", {0, 0}, {1080, 1920}, colours::backdrop, overlayDepth);
    screen.addComponent<table::FitToParent>();
    Node& box = rectangle(screen, "Box", {0, 0}, {1020, 1860}, colours::solidPanel, -0.05f);
    label(box, "Title", "Matches", {0, 840}, {940, 90}, 72).bold = true;
    float y = 690;
    // Rows are 120 high and 140 apart, so row n is centred on 690 - 140n. Seven fit above the page
    // line, whose top is at -305: the seventh is centred on -150 and ends at -210, while an eighth
    // would reach -350. Check this before raising rowsPerPage.
    for (std::size_t row = 0; row < MatchesBrowser::rowsPerPage; ++row) {
        auto& button = screens::button(box, "MatchRow" + std::to_string(row), "", {0, y}, {960, 120},
                                       [&b, row] { b.openRow(row); }, colours::secondaryButton);
        // Two lines, so that the players' names have one of their own.
        Node& when = *button.node().findChild("Text");
        when.setLocalPosition({0, 26, when.localPosition().z});
        when.setSize({920, 48});
        auto* text = when.getComponent<TextLabel>();
        text->fontSize = 30;
        b.rows[row] = &button;
        b.rowTexts[row] = &fitted(*text, 22);
        auto& players = fitted(label(button.node(), "Players", "", {0, -26}, {920, 48}, 30, colours::darkText), 26);
        players.bold = true;
        b.rowPlayers[row] = &players;
        y -= 140;
    }
    b.pageText = &line(box, "MatchesPage", {0, -330}, {940, 50}, 34);
    b.newerButton = &button(box, "NewerMatchesButton", "Newer", {-240, -420}, {380, 100}, [&b] { b.newerPage(); },
                            colours::secondaryButton);
    b.olderButton = &button(box, "OlderMatchesButton", "Older", {240, -420}, {380, 100}, [&b] { b.olderPage(); },
                            colours::secondaryButton);

    // openField is assigned only in this branch; on a page it keeps the value the browser started
    // with.
    if (takesFilePaths(app)) {
        auto& caption = label(box, "OpenCaption", "Open a match record from a file", {0, -520}, {940, 50}, 36, colours::button);
        caption.bold = true;
        b.openField = &pathField(box, "OpenPathField", "/path/to/match.json", {-130, -610}, {700, 100});
        button(box, "OpenFileButton", "Open", {380, -610}, {200, 100}, [&b] { b.openFromFile(); });
    }
    b.listStatus = &fitted(line(box, "MatchesStatus", {0, -710}, {940, 60}, 30), 22);
    button(box, "MatchesCloseButton", "Close", {0, -840}, {400, 100}, [&b] { b.close(); });
    // Hidden last, once its parts are in place; listScreen is the browser's handle for showing it
    // again.
    screen.setActive(false);
    b.listScreen = &screen;
}

void buildView(engine::App& app, Node& canvas, MatchesBrowser& b) {
    Node& screen = blockingPanel(canvas, "MatchViewScreen", {0, 0}, {1080, 1920}, colours::backdrop, overlayDepth);
    screen.addComponent<table::FitToParent>();
    Node& box = rectangle(screen, "Box", {0, 0}, {1020, 1860}, colours::solidPanel, -0.05f);
    b.viewTitle = &fitted(line(box, "MatchTitle", {0, 875}, {960, 60}, 38, colours::text));
    b.viewTitle->bold = true;

    constexpr Vec2 cardSize{112, 154};
    constexpr Vec2 step{126, 166};
    constexpr float boardY = 420;
    // The board comes to 650 x 850. Centred on 420 it runs from 845 down to -5, so it just touches
    // the bottom of the title line and leaves 10 units above the round text. A larger step or card
    // needs those lines moved as well.
    Node& board = rectangle(box, "ReplayBoard", {0, boardY}, {5 * step.x + 20, 5 * step.y + 20}, colours::feltDark, -0.01f);
    const CardArt& art = cardArt(app);
    for (int n = 0; n < 25; ++n) {
        // Cells are numbered row by row from the top left, and y grows upwards, hence 2 - row.
        // Cell 7 is row 1, column 2, and lies at {0, 166}. The crib is the diagonal where row +
        // column is 4: cells 4, 8, 12, 16 and 20.
        const int row = n / 5;
        const int column = n % 5;
        const Vec2 at{(column - 2) * step.x, (2 - row) * step.y};
        Node& cell = rectangle(board, "ReplayCell" + std::to_string(n), at, cardSize,
                               (row + column) == 4 ? colours::cribCell : colours::cell, -0.01f);
        Node& card = place(cell, "Card", {0, 0}, cardSize, -0.01f);
        // cells holds the picture on the card and cellNodes the cell beneath it. The card is a
        // child node with its own active flag, so an empty cell stays visible while its card is
        // hidden.
        b.cells[static_cast<std::size_t>(n)] = &card.addComponent<engine::Picture>(art.back);
        card.setActive(false);
        b.cellNodes[static_cast<std::size_t>(n)] = &cell;
    }
    // The marks are children of the board, like the cells, so a cell's local position can be given
    // to a mark unchanged. Their depth of -0.05 puts them in front of the cards, which lie 0.02
    // before the board.
    b.playedMark = &cellFrame(board, "PlayedMark", cardSize, playedColour);
    b.bestMark = &cellFrame(board, "BestMark", cardSize, bestColour);

    // One line each, the names shortened alike where they would not fit (FittedNames.h).
    b.roundText = &fitted(line(box, "RoundText", {0, -40}, {960, 50}, 34, colours::text));
    b.placementText = &fitted(line(box, "PlacementText", {0, -90}, {960, 50}, 34, colours::text));
    b.verdictText = &fitted(line(box, "VerdictText", {0, -140}, {960, 50}, 34, bestColour), 26);
    b.scoresText = &fitted(line(box, "RoundScoresText", {0, -190}, {960, 50}, 34, colours::button));
    b.summaryTexts[0] = &fitted(line(box, "Player1SummaryText", {0, -238}, {960, 42}, 28), 24);
    b.summaryTexts[1] = &fitted(line(box, "Player2SummaryText", {0, -280}, {960, 42}, 28), 24);

    Node& slider = rectangle(box, "RoundSlider", {0, -345}, {800, 24}, {1, 1, 1, 0.25f}, -0.01f);
    // The collider is 80 high against the 24 of the drawn bar, so the slider is easier to hit. It
    // spans -305 to -385 and so ends above the buttons, whose tops are at -405.
    slider.addComponent<engine::BoxCollider2D>(Vec2{800, 80});
    slider.addComponent<RoundSlider>().browser = &b;
    // The knob starts at the left end: the bar is 800 wide, so its ends are at -400 and 400 in the
    // slider's own units.
    rectangle(slider, "Knob", {-400, 0}, {36, 64}, colours::button, -0.01f);
    b.roundSlider = &slider;

    button(box, "RoundStartButton", "|<", {-360, -455}, {180, 100}, [&b] { b.roundStart(); }, colours::secondaryButton);
    button(box, "PreviousButton", "<", {-120, -455}, {180, 100}, [&b] { b.previous(); });
    button(box, "NextButton", ">", {120, -455}, {180, 100}, [&b] { b.next(); });
    button(box, "RoundEndButton", ">|", {360, -455}, {180, 100}, [&b] { b.roundEnd(); }, colours::secondaryButton);

    b.reviewButton = &button(box, "ReviewButton", "Review", {-300, -575}, {320, 100}, [&b] { b.startReview(); });
    Node& track = rectangle(box, "ReviewProgress", {180, -575}, {560, 40}, {1, 1, 1, 0.2f}, -0.01f);
    // The fill starts with no width at the track's left edge. Rectangles are placed by their
    // centre, so a fill of width w keeps to that edge only when centred on -280 + w / 2: half full
    // is 280 wide at -140.
    rectangle(track, "Fill", {-280, 0}, {0, 40}, colours::highlight, -0.01f);
    track.setActive(false);
    b.progressTrack = &track;

    // Without the export row (a page), the status and Back take its place rather than leave it empty.
    float below = -690;
    if (takesFilePaths(app)) {
        b.exportField = &pathField(box, "ExportPathField", "/path/to/export.json", {-130, below}, {700, 100});
        button(box, "ExportButton", "Export", {380, below}, {200, 100}, [&b] { b.exportRecord(); }, colours::secondaryButton);
        // With the export row the status stands at -780 and Back at -865; without it they move up
        // to -690 and -775. Like openField, exportField is set only when the row is built.
        below -= 90;
    }
    // One line, however long the path it names: it shrinks, then is shortened, rather than run onto Back.
    b.viewStatus = &fitted(line(box, "MatchViewStatus", {0, below}, {960, 60}, 30), 22);
    button(box, "MatchViewBackButton", "Back", {0, below - 85}, {400, 90}, [&b] { b.back(); });
    screen.setActive(false);
    b.viewScreen = &screen;
}

// The boxes in a wide window: the design area less its edges.
constexpr Vec2 wideBox{wide::width - 2 * wide::edge, wide::height - 2 * wide::edge};

}  // namespace

MatchesBrowser& buildMatches(engine::App& app, Node& root, Node& canvas) {
    // The browser hangs on a node of its own under root, not under either screen, so hiding a
    // screen leaves it active.
    auto& browser = root.createChild("MatchesBrowser").addComponent<MatchesBrowser>();
    buildList(app, canvas, browser);
    buildView(app, canvas, browser);
    return browser;
}

// Call this after buildMatches and while the parts still stand at their upright places, because
// those places are the starting point of the sums below. A screen or box that is not in `canvas`
// is skipped and adds no spots.
void addWideMatches(WideLayout& layout, Node& canvas) {
    const auto boxOf = [&canvas](const char* screen) {
        Node* found = canvas.findChild(screen);
        return found != nullptr ? found->findChild("Box") : nullptr;
    };
    // Each part of a box moved to `at` (its place upright, scaled by `scale` and moved by `by`), at `scale`.
    const auto move = [&layout](Node& part, Vec2 by, float scale) {
        const engine::Vec3 was = part.localPosition();
        layout.spots.push_back({&part, {by.x + was.x * scale, by.y + was.y * scale}, {}, scale, nullptr, nullptr, {}});
    };
    const auto parts = [](Node& box) {
        std::vector<Node*> all;
        for (std::size_t i = 0; i < box.childCount(); ++i) all.push_back(&box.child(i));
        return all;
    };

    // The list: its rows down the left half, the rest down the right; both a little smaller, to stand apart.
    if (Node* box = boxOf("MatchesScreen")) {
        layout.spots.push_back({box, {0, 0}, wideBox, 1.0f, nullptr, nullptr, {}});
        constexpr float scale = 0.9f;
        for (Node* part : parts(*box)) {
            const std::string& name = part->name();
            // With seven rows, 270 is the middle of the upright column from 690 to -150, so taking
            // it away centres the rows on the window: the first goes to 690 * 0.9 - 243 = 378 and
            // the seventh to -378, level with the Close button.
            if (name.starts_with("MatchRow")) move(*part, {-450, -270 * scale}, scale);
            else if (name == "Title") layout.spots.push_back({part, {470, 420}, {}, scale, nullptr, nullptr, {}});
            else if (name == "MatchesCloseButton") layout.spots.push_back({part, {470, -378}, {}, scale, nullptr, nullptr, {}});
            else move(*part, {470, 547}, scale);
        }
    }
    // The replay: the board at the left as large as upright, the lines and the controls at its right.
    if (Node* box = boxOf("MatchViewScreen")) {
        layout.spots.push_back({box, {0, 0}, wideBox, 1.0f, nullptr, nullptr, {}});
        for (Node* part : parts(*box)) {
            const std::string& name = part->name();
            // The board is 650 wide, so at -560 its right edge is at -235. The 960 wide lines
            // centred on 330 begin at -150, which leaves 85 between them.
            if (name == "ReplayBoard") layout.spots.push_back({part, {-560, 0}, {}, {}, nullptr, nullptr, {}});
            else if (name == "MatchTitle") layout.spots.push_back({part, {330, 455}, {}, {}, nullptr, nullptr, {}});
            else move(*part, {330, 400}, 1.0f);
        }
    }
}

}  // namespace screens
