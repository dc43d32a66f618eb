// Taps as quick as the frames: a page under load takes a player's taps several to a frame, so a press
// may reach the frame right after the one that placed the card.

#include <gtest/gtest.h>

#include "ScreenDriver.h"
#include "engine/MainView.h"
#include "match/Game.h"

namespace {

using test::ScreenDriver;

// A press and its release, taken together in the next frame.
void quickTap(ScreenDriver& device, const std::string& nodeName) {
    const engine::Node& node = device.shown(nodeName);
    const engine::Vec2 at = device.app().findFirstActive<engine::MainView>()->worldToScreen(node.worldPosition());
    device.app().input().pressPointer(at);
    device.app().input().releasePointer(at);
    device.frame();
}

// [Confirm] The Hint control stands where Confirm comes once a card is placed: it leaves in the frame of
// the placement, so Confirm pressed in the very next frame is Confirm's.
TEST(QuickTaps, ConfirmPressedInTheFrameAfterThePlacementConfirmsIt) {
    ScreenDriver device;
    device.startLocalGameFromMenus("SinglePlayerButton", "Ada");
    match::Game& game = device.game();
    for (int turn = 0; turn < 3; ++turn) {
        SCOPED_TRACE("turn " + std::to_string(turn));
        ASSERT_TRUE(device.app().stepUntil([&] { return game.currentPlayer == 1 && !game.cardInMotion() && device.isShown("HintBtn"); }));
        int cell = 0;
        while (game.cardOnCell(cell) != nullptr) ++cell;
        const std::size_t cardsBefore = game.player1CardList.size();
        quickTap(device, "Space" + std::to_string(cell));
        ASSERT_TRUE(device.isShown("ConfirmBtn"));
        EXPECT_FALSE(device.isShown("HintBtn")) << "the hint control stays where Confirm stands";
        quickTap(device, "ConfirmBtn");
        EXPECT_FALSE(device.isShown("ConfirmBtn")) << "the press went past Confirm";
        ASSERT_TRUE(device.app().stepUntil([&] { return game.currentPlayer == 2 || game.player1CardList.size() < cardsBefore - 1; }));
        EXPECT_EQ(game.player1CardList.size(), cardsBefore - 1);
    }
}

}  // namespace
