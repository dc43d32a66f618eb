/*
 * Each frame reads the pointer and the keys, lets a new hint move the board cursor, passes every
 * key to handle, and then brings the cursor and the focus ring up to date. handle asks layer()
 * what lies on top and sends the key to the table or to that panel's controls. The layer and its
 * controls are worked out again for each key, because one press can open or close a panel before
 * the next is handled.
 */
#include "table/KeyboardPlay.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <utility>

#include "engine/App.h"
#include "engine/Button.h"
#include "engine/Node.h"
#include "match/Game.h"
#include "menus/InGameMenu.h"
#include "table/DragAndDrop.h"
#include "table/FocusFrame.h"
#include "table/HandSummary.h"
#include "table/HintBtn.h"
#include "table/UserInput.h"

namespace table {

namespace {

// Cells are numbered row by row from 0, so n / side is the row and n % side the column: cell 13 is
// row 2, column 3.
constexpr int side = 5;  // cells per row and per column

bool isLive(const engine::Node* node) { return node != nullptr && node->activeInHierarchy(); }

engine::Button* pressable(engine::Node* node) {
    if (!isLive(node)) return nullptr;
    auto* control = node->getComponent<engine::Button>();
    return control != nullptr && control->isActiveAndEnabled() && control->interactable ? control : nullptr;
}

void collectControls(engine::Node& node, std::vector<engine::Button*>& into) {
    if (!node.activeInHierarchy()) return;
    if (engine::Button* control = pressable(&node)) into.push_back(control);
    for (std::size_t i = 0; i < node.childCount(); ++i) collectControls(node.child(i), into);
}

// Top to bottom, then left to right, as a person reads a panel.
void inReadingOrder(std::vector<engine::Button*>& controls) {
    std::stable_sort(controls.begin(), controls.end(), [](const engine::Button* a, const engine::Button* b) {
        const engine::Vec3 p = a->node().worldPosition();
        const engine::Vec3 q = b->node().worldPosition();
        constexpr float sameRow = 0.05f;  // world units
        if (std::abs(p.y - q.y) > sameRow) return p.y > q.y;
        return p.x < q.x;
    });
}

}  // namespace

void KeyboardPlay::onStart() {
    if (game == nullptr) game = app().findFirstActive<match::Game>();
    if (hint == nullptr) hint = app().findFirstActive<HintBtn>();
}

// The tests run from the topmost layer down, and the first one shown takes the keys. A menu opened
// over the round summary gives Layer::menu, and the summary gets the keys back once the menu is
// hidden.
KeyboardPlay::Layer KeyboardPlay::layer() const {
    if (livePlace() != nullptr) return Layer::place;
    if (menu != nullptr && isLive(menu->inGameMenuPanel)) return Layer::menu;
    for (const engine::Node* notice : notices)
        if (isLive(notice)) return Layer::notice;
    if (handSummary != nullptr && handSummary->node().activeInHierarchy()) return Layer::handSummary;
    if (game != nullptr && (isLive(game->scoringSummary) || isLive(game->handSummaryButtons))) return Layer::roundSummary;
    return Layer::table;
}

engine::Node* KeyboardPlay::livePlace() const {
    for (engine::Node* place : places)
        if (isLive(place)) return place;
    return nullptr;
}

std::optional<std::int32_t> KeyboardPlay::cursorCell() const {
    if (cursorAt < 0 || layer() != Layer::table || !tablePlayable()) return std::nullopt;
    return cursorAt;
}

bool KeyboardPlay::tablePlayable() const {
    return game != nullptr && userInput != nullptr && game->roundInPlay() && !game->dealInProgress() &&
           !game->cardInMotion() && !userInput->shouldIgnoreClick();
}

void KeyboardPlay::onUpdate() {
    // Tested before the keys, so a frame with both a pointer press and a key ends with the
    // keyboard in use.
    if (app().input().pointerPressedThisFrame()) inUse = false;
    // Runs before the keys so that an Enter in this frame already finds the cursor on a newly
    // hinted cell.
    followHint();
    // A copy: a key may load another screen or open a panel, and the input is the device's.
    const std::vector<engine::KeyPress> keys = app().input().keysPressedThisFrame();
    for (const engine::KeyPress& press : keys) {
        inUse = true;
        handle(press);
    }
    showCues();
}

void KeyboardPlay::handle(engine::KeyPress press) {
    const Layer on = layer();
    using engine::Key;
    switch (on) {
        case Layer::place:
            // Its way out, as the harmless default of its controls is.
            if (press.key == Key::escape) {
                if (engine::Button* out = defaultControl(controlsOf(on))) out->click();
                return;
            }
            break;
        case Layer::menu:
            if (press.key == Key::escape && menu != nullptr) {
                if (isLive(menu->menuButtons)) menu->CloseMenu();
                else if (isLive(menu->confirmRestartDialog)) menu->CloseConfirmDialog();
                return;
            }
            break;
        case Layer::handSummary:
            if (press.key == Key::escape || press.key == Key::backspace) {
                handSummary->Close();
                return;
            }
            break;
        case Layer::roundSummary:
        case Layer::table:
            if (press.key == Key::escape) {
                if (menu != nullptr) menu->OpenMenu();
                return;
            }
            if (on == Layer::table) {
                handleTable(press.key);
                return;
            }
            break;
        case Layer::notice: break;
    }
    handleControls(on, press);
}

void KeyboardPlay::handleTable(engine::Key key) {
    if (!tablePlayable()) return;
    // The board may have changed since the last key, so the cursor is put right before this key
    // uses it; -1 afterwards means there is no cell to use.
    repairCursor();
    using engine::Key;
    switch (key) {
        case Key::left: moveCursor(0, -1); break;
        case Key::right: moveCursor(0, 1); break;
        case Key::up: moveCursor(-1, 0); break;
        case Key::down: moveCursor(1, 0); break;
        case Key::enter:
        case Key::space:
            // One press does one of the two, so a card is not placed and confirmed by the same
            // key. Placing needs a cursor, as -1 must not index boardSpaces.
            if (game->placementOpen()) {
                if (engine::Button* confirm = pressable(game->confirmBtn)) confirm->click();
            } else if (cursorAt >= 0) {
                userInput->placeCurrentCardOn(*game->boardSpaces[static_cast<std::size_t>(cursorAt)]);
            }
            break;
        case Key::backspace:
            if (game->placementOpen())
                if (engine::Button* undo = pressable(game->undoBtn)) undo->click();
            break;
        case Key::hint:
            if (hint != nullptr && hint->offered()) {
                hint->OnButtonPress();
                // Called here as well as in onUpdate, so that a hint answered at once moves the
                // cursor before the next key of the same frame.
                followHint();
            }
            break;
        case Key::escape:
        case Key::tab: break;
    }
}

void KeyboardPlay::handleControls(Layer on, engine::KeyPress press) {
    const std::vector<engine::Button*> controls = controlsOf(on);
    if (controls.empty()) return;
    // focused may point to a control that has since gone, so it is only compared with the fresh
    // list and used when found there.
    const auto found = std::find(controls.begin(), controls.end(), focused);
    using engine::Key;
    if (press.key == Key::enter || press.key == Key::space) {
        engine::Button* target = found != controls.end() ? *found : defaultControl(controls);
        if (target != nullptr) target->click();
        return;
    }
    int step = 0;
    if (press.key == Key::tab) step = press.shift ? -1 : 1;
    else if (press.key == Key::up || press.key == Key::left) step = -1;
    else if (press.key == Key::down || press.key == Key::right) step = 1;
    if (step == 0) return;
    // The first key after the pointer, or on a panel just shown, only shows where the focus is.
    if (found == controls.end()) {
        focused = defaultControl(controls);
        return;
    }
    const auto count = static_cast<int>(controls.size());
    // Adding count keeps the index from going negative as the focus wraps round: with 4 controls,
    // back from 0 gives (0 - 1 + 4) % 4 = 3, and forward from 3 gives (3 + 1 + 4) % 4 = 0.
    const int index = (static_cast<int>(found - controls.begin()) + step + count) % count;
    focused = controls[static_cast<std::size_t>(index)];
}

std::vector<engine::Button*> KeyboardPlay::controlsOf(Layer on) const {
    std::vector<engine::Button*> controls;
    switch (on) {
        case Layer::place:
            if (engine::Node* place = livePlace()) collectControls(*place, controls);
            inReadingOrder(controls);
            break;
        case Layer::menu:
            if (menu != nullptr && menu->inGameMenuPanel != nullptr) collectControls(*menu->inGameMenuPanel, controls);
            inReadingOrder(controls);
            break;
        case Layer::notice:
            for (engine::Node* notice : notices)
                if (isLive(notice)) {
                    collectControls(*notice, controls);
                    break;
                }
            inReadingOrder(controls);
            break;
        case Layer::handSummary:
            collectControls(handSummary->node(), controls);
            inReadingOrder(controls);
            break;
        case Layer::roundSummary: {
            // The way on first, then the hands: the rows, the columns and the crib.
            for (engine::Node* next : {game->nextRoundBtn, newGameBtn})
                if (engine::Button* control = pressable(next)) controls.push_back(control);
            // Looks up Row0 to Row4, Column0 to Column4 and Crib by name. They keep this order, as
            // inReadingOrder is not applied here.
            if (game->handSummaryButtons != nullptr) {
                std::vector<std::string> hands;
                for (const char* kind : {"Row", "Column"})
                    for (int d = 0; d < side; ++d) hands.push_back(kind + std::to_string(d));
                hands.emplace_back("Crib");
                for (const std::string& hand : hands)
                    if (engine::Button* control = pressable(game->handSummaryButtons->findChild(hand)))
                        controls.push_back(control);
            }
            break;
        }
        case Layer::table: break;
    }
    return controls;
}

engine::Button* KeyboardPlay::defaultControl(const std::vector<engine::Button*>& controls) const {
    // The harmless way on: resume, keep playing, the next hand or round, out of a place; never a restart,
    // a quit or a reset.
    static constexpr std::array preferred{"ResumeButton",     "DeclineButton",        "NextRoundBtn",
                                          "NewGameBtn",       "NextButton",           "CloseButton",
                                          "CancelResetButton", "HowToPlayCloseButton", "StatsCloseButton"};
    // Names go in the outer loop, so the order of preference beats the order of the controls: with
    // NextRoundBtn and NewGameBtn both present, NextRoundBtn is chosen. When no name matches, the
    // first control is taken, and only an empty list gives null.
    for (const char* name : preferred)
        for (engine::Button* control : controls)
            if (control->node().name() == name) return control;
    return controls.empty() ? nullptr : controls.front();
}

// Each hint given, whether by key or by the Hint button, moves the cursor once; the player may then move
// it away again.
void KeyboardPlay::followHint() {
    // The count is compared rather than the cell, so a second hint for the same cell also brings
    // the cursor back.
    if (hint == nullptr || hint->hintsUsed == hintsFollowed) return;
    hintsFollowed = hint->hintsUsed;
    if (hint->hintedCell() >= 0) cursorAt = hint->hintedCell();
}

// Leaves the cursor on the dropped card while a placement is open, otherwise on an empty cell, or
// at -1 when the board is full or does not have its 25 cells.
void KeyboardPlay::repairCursor() {
    if (game == nullptr || game->boardSpaces.size() != side * side) {
        cursorAt = -1;
        return;
    }
    // This comes before the test for an empty cell, which would push the cursor off the dropped
    // card's own cell.
    if (game->placementOpen() && game->lastPlayedCard != nullptr) {
        if (const auto cell = game->cellNumberOf(game->lastPlayedCard->parent())) {
            cursorAt = *cell;
            return;
        }
    }
    if (cursorAt >= 0 && game->cardOnCell(cursorAt) == nullptr) return;
    // The nearest empty cell to where the cursor was (the centre at first).
    const int from = cursorAt >= 0 ? cursorAt : side * side / 2;
    int best = -1;
    int bestDistance = 0;
    for (int n = 0; n < side * side; ++n) {
        if (game->cardOnCell(n) != nullptr) continue;
        const int distance = std::abs(n / side - from / side) + std::abs(n % side - from % side);
        // A tie keeps the lower number, so with 12 taken and 7, 11, 13 and 17 free, the cursor
        // goes from 12 to 7.
        if (best < 0 || distance < bestDistance) {
            best = n;
            bestDistance = distance;
        }
    }
    cursorAt = best;
}

// One argument is 1 or -1 and the other 0. It relies on repairCursor having run for this key, so
// that boardSpaces has its 25 cells whenever cursorAt is not -1.
void KeyboardPlay::moveCursor(int rows, int columns) {
    if (cursorAt < 0) return;
    const int row = cursorAt / side;
    const int column = cursorAt % side;
    // The nearest empty cell that way, keeping to the cursor's row (or column) while it has one.
    int best = -1;
    std::pair<int, int> bestScore{};
    for (int n = 0; n < side * side; ++n) {
        if (n == cursorAt || game->cardOnCell(n) != nullptr) continue;
        const int dr = n / side - row;
        const int dc = n % side - column;
        const int along = rows != 0 ? dr * rows : dc * columns;
        if (along <= 0) continue;
        // Pairs compare by their first part, the distance off the line, and then by the steps
        // along it. Going right from 12 with 13 taken, cell 14 scores (0, 2) and cell 8 scores (1,
        // 1), so 14 wins.
        const std::pair<int, int> score{std::abs(rows != 0 ? dc : dr), along};
        if (best < 0 || score < bestScore) {
            best = n;
            bestScore = score;
        }
    }
    if (best < 0) return;

    engine::Node& target = *game->boardSpaces[static_cast<std::size_t>(best)];
    if (game->placementOpen() && game->lastPlayedCard != nullptr) {
        // The dropped card goes along, as if dragged there.
        engine::Node& card = *game->lastPlayedCard;
        auto* drag = card.getComponent<DragAndDrop>();
        if (drag == nullptr || !drag->isActiveAndEnabled()) return;
        // The move sits between press and release, so the card's own drag code picks it up and
        // finds it over the target when it is let go. The card keeps its own z.
        drag->OnPointerDown(nullptr);
        const engine::Vec3 at = target.worldPosition();
        card.setWorldPosition({at.x, at.y, card.worldPosition().z});
        drag->OnPointerUp(nullptr);
    }
    cursorAt = best;
}

void KeyboardPlay::showCues() {
    const Layer on = layer();
    if (cursor != nullptr) {
        if (inUse && on == Layer::table && tablePlayable()) repairCursor();
        const auto cell = inUse ? cursorCell() : std::nullopt;
        if (cell) cursor->surround(*game->boardSpaces[static_cast<std::size_t>(*cell)]);
        else if (cursor->node().activeSelf()) cursor->hide();
    }
    if (focusRing != nullptr) {
        const std::vector<engine::Button*> controls = inUse && on != Layer::table ? controlsOf(on) : std::vector<engine::Button*>{};
        // On the table, or once the pointer is used, the list is empty and defaultControl gives
        // null, which is how the focus is forgotten. A focus left from a closed panel is not in
        // the new list and moves to the new default.
        if (std::find(controls.begin(), controls.end(), focused) == controls.end()) focused = defaultControl(controls);
        if (focused != nullptr && inUse && on != Layer::table) focusRing->surround(focused->node());
        else if (focusRing->node().activeSelf()) focusRing->hide();
    }
}

}  // namespace table
