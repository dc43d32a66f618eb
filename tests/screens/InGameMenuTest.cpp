/*
 * Plays local games through the screen by taps alone and checks the three ways out of the in-game
 * menu: restart, main menu and quit. Each test starts a game from the menus, opens the panel with
 * MenuButton, taps one control, then reads the result from the app and its multiplayer state.
 * Restart stays in the offline room, while the other two leave it.
 */
#include <gtest/gtest.h>

#include "ScreenDriver.h"
#include "match/Game.h"
#include "net/Multiplayer.h"

namespace {

using test::ScreenDriver;

// Plays the human's first card, after the computer's if it moves first.
void placeFirstCard(ScreenDriver& device) {
    match::Game& game = device.game();
    // A tap before the turn has come round, or while a card is still moving, would not be the
    // human's move.
    device.app().stepUntil([&] { return game.currentPlayer == 1 && !game.cardInMotion(); });
    // Takes the lowest empty cell, since the starter and perhaps the computer's card already lie
    // on the board: with cell 0 taken and 1 free, it taps Space1.
    int cell = 0;
    while (game.cardOnCell(cell) != nullptr) ++cell;
    device.tap("Space" + std::to_string(cell));
    device.tap("ConfirmBtn");
}

// [Restart] A local restart reloads the game screen at once, with no dialog, and a new match begins.
TEST(InGameMenu, ALocalRestartReloadsTheGameScreenAtOnce) {
    ScreenDriver device;
    device.startLocalGameFromMenus("SinglePlayerButton", "Ada");
    placeFirstCard(device);
    // Twelve dealt less the one placed, so the twelve counted after the restart can only come from
    // a new deal.
    ASSERT_EQ(device.game().player1CardList.size(), 11u);
    device.tap("MenuButton");
    ASSERT_TRUE(device.isShown("InGameMenuPanel"));
    const std::uint64_t frameOfTheTap = device.app().clock().frameCount + 2;  // press, then release
    device.tap("RestartButton");
    EXPECT_EQ(device.app().screenLoadedAtFrame(), frameOfTheTap) << "loaded at the end of the release's frame";
    EXPECT_EQ(device.app().activeScreenName(), "AdPermScene");
    EXPECT_FALSE(device.isShown("InGameMenuPanel"));
    EXPECT_FALSE(device.isShown("WaitingForRestart"));
    EXPECT_FALSE(device.isShown("ConfirmRestartDialog"));

    device.waitForDeal();
    const match::Game& after = device.game();
    EXPECT_EQ(after.roundNumber, 1);
    EXPECT_EQ(after.player1CardList.size(), 12u) << "a fresh deal";
    EXPECT_EQ(device.text("Player2Name"), "Computer");
    EXPECT_TRUE(net::multiplayer(device.app()).inRoom()) << "still in the offline room";
}

TEST(InGameMenu, MainMenuLeavesTheRoomAndReturnsToTheMenuScreen) {
    ScreenDriver device;
    device.startLocalGameFromMenus("TwoPlayersButton", "Ada", "Bea");
    device.tap("MenuButton");
    device.tap("MainMenuButton");
    EXPECT_EQ(device.app().activeScreenName(), "MainMenu");
    EXPECT_TRUE(device.app().log().contains("Leave room event called"));
    EXPECT_FALSE(net::multiplayer(device.app()).inRoom());
    device.frame();
    EXPECT_TRUE(device.isShown("MainMenuPanel"));
    EXPECT_FALSE(device.isShown("NewGameMenu"));
}

TEST(InGameMenu, QuitLeavesTheRoomAndAsksTheAppToQuit) {
    ScreenDriver device;
    device.startLocalGameFromMenus("SinglePlayerButton", "Ada");
    device.tap("MenuButton");
    EXPECT_FALSE(device.app().quitRequested());
    device.tap("QuitButton");
    EXPECT_TRUE(device.app().quitRequested());
    EXPECT_FALSE(net::multiplayer(device.app()).inRoom());
}

}  // namespace
