#pragma once
// TableDriver: one device showing the game screen, driven the way a person drives it: taps on cells and
// controls, drags of the current card, all through injected pointer input and a manual clock.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/App.h"
#include "match/Game.h"

namespace test {

struct FirstEmptyCellOpponent;

struct TableOptions {
    std::optional<int> numPlayers = 2;  // stored "numPlayers" (none: absent); locally, anything but 2 plays the computer
    std::optional<int> difficulty;  // stored "computerDifficulty"
    std::uint64_t seed = 1;
    std::filesystem::path profile;  // none: preferences and analytics in memory
    std::string player1Name = "Ada";
    std::string player2Name = "Bea";
};

class TableDriver {
public:
    explicit TableDriver(TableOptions options = {});
    ~TableDriver();
    TableDriver(TableDriver&&) noexcept;

    engine::App& app() { return *device; }
    match::Game& game();

    // Loads the game screen (a local game in the offline room) and waits for the first deal.
    void startLocalMatch();
    // Steps frames until the deal has laid out both stacks and the current card shows.
    void waitForDeal();
    // Steps frames until the computer has chosen and no card is moving (its moves and the remote player's).
    void settle();
    void frame(double seconds = 1.0 / 60);

    // [As a person does it]
    void tapCell(int cell);
    void tapNode(const engine::Node& node);
    void tapControl(const std::string& name);
    void dragCurrentCardTo(int cell);
    void dragCardTo(engine::Node& card, engine::Vec2 screenTarget);
    void confirm() { tapControl("ConfirmBtn"); }
    // A key of keyboard play, pressed and taken in one frame.
    void press(engine::Key key, bool shift = false) {
        device->input().pressKey(key, shift);
        frame();
    }
    void undo() { tapControl("UndoBtn"); }
    // Steps frames until the hint asked for has been thought out (shown, or dropped as stale), and one more.
    void waitForHint();
    // Places the current card on the first empty cell and confirms it.
    void placeOnFirstEmptyCellAndConfirm();
    // Plays placements until the round summary shows.
    void playRoundToTheEnd();
    // Plays the round up to its last placement, then sets the running totals so that the round ends with
    // exactly these totals, and confirms the last placement.
    void finishRoundWithTotals(int player1Total, int player2Total);
    // Plays the computer's turns with a stand-in that takes the first empty cell.
    void useFirstEmptyCellOpponent();
    // A match against the computer whose turns the stand-in plays.
    void startLocalMatchAgainstStandIn();
    int standInChoices() const;

    // [What a person sees]
    engine::Node* cardOn(int cell);
    int firstEmptyCell();
    bool isShown(const std::string& nodeName);
    std::string text(const std::string& nodeName);
    std::string faceShown(const engine::Node& card);
    engine::Vec2 screenPositionOf(const engine::Node& node);

private:
    std::unique_ptr<engine::App> device;
    std::unique_ptr<FirstEmptyCellOpponent> standIn;
};

}  // namespace test
