#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ScreenDriver.h"
#include "engine/Button.h"
#include "engine/Picture.h"
#include "engine/TextInput.h"
#include "engine/TextLabel.h"
#include "engine/Toggle.h"
#include "match/Game.h"
#include "menus/PreferenceKeys.h"
#include "net/Multiplayer.h"
#include "screens/Widgets.h"
#include "services/FallingCards.h"

namespace {

using test::ScreenDriver;
namespace keys = menus::prefs;

// [Local game] From the main menu to the game screen by taps alone.
TEST(MenuScreen, ALocalGameAgainstTheComputerStartsFromTheMenus) {
    ScreenDriver device;
    EXPECT_TRUE(device.isShown("MainMenuPanel"));
    device.tap("PlayButton");
    EXPECT_FALSE(device.isShown("MainMenuPanel"));
    device.tap("SinglePlayerButton");
    EXPECT_TRUE(device.isShown("GameSetupMenu"));
    EXPECT_FALSE(device.isShown("Player2Input"));
    EXPECT_TRUE(device.isShown("computerDifficulty"));
    EXPECT_TRUE(device.shown("NormalToggle").getComponent<engine::Toggle>()->isOn());
    device.tap("HardToggle");
    EXPECT_EQ(device.app().prefs().getInt(keys::computerDifficulty), 2);
    EXPECT_FALSE(device.shown("NormalToggle").getComponent<engine::Toggle>()->isOn());
    device.tap("Player1Input");
    device.type("Ada");
    device.tap("StartGameButton");
    device.frame();
    device.waitForDeal();

    EXPECT_EQ(device.app().activeScreenName(), "AdPermScene");
    EXPECT_TRUE(device.game().player2Computer);
    EXPECT_EQ(device.text("Player1Name"), "Ada");
    EXPECT_EQ(device.text("Player2Name"), "Computer");
    EXPECT_TRUE(net::multiplayer(device.app()).offlineMode());
}

TEST(MenuScreen, ALocalGameBetweenTwoPlayersStartsFromTheMenus) {
    ScreenDriver device;
    device.app().prefs().setInt(keys::numPlayers, 1);  // the last game was against the computer
    device.startLocalGameFromMenus("TwoPlayersButton", "Ada", "Bea");
    EXPECT_FALSE(device.game().player2Computer);
    EXPECT_EQ(device.text("Player1Name"), "Ada");
    EXPECT_EQ(device.text("Player2Name"), "Bea");
    EXPECT_EQ(device.app().prefs().getString(keys::player2Name), "Bea");
}

// [Navigation] Backs lead where they should; the options control is not offered.
TEST(MenuScreen, BackButtonsReturnThroughThePanels) {
    ScreenDriver device;
    device.tap("PlayButton");
    device.tap("TwoPlayersButton");
    EXPECT_TRUE(device.isShown("Player2Input"));
    EXPECT_FALSE(device.isShown("computerDifficulty"));
    device.tap("SetupBackButton");
    EXPECT_TRUE(device.isShown("NewGameMenu"));
    EXPECT_FALSE(device.isShown("GameSetupMenu"));
    device.tap("NewGameBackButton");
    EXPECT_TRUE(device.isShown("MainMenuPanel"));
    EXPECT_FALSE(device.isShown("NewGameMenu"));
    EXPECT_FALSE(device.isShown("OptionsButton"));
}

// [Lobby] Without a server to reach, the lobby says so in its status line, and back returns to the chooser.
TEST(MenuScreen, TheOnlineLobbyWithoutAServerSaysItCannotConnect) {
    ScreenDriver device;
    device.tap("PlayButton");
    device.tap("OnlineButton");
    EXPECT_TRUE(device.isShown("OnlineLobby"));
    EXPECT_FALSE(device.isShown("NewGameMenu"));
    EXPECT_FALSE(device.isShown("GameSetupMenu"));
    EXPECT_EQ(device.app().prefs().getInt(keys::numPlayers), 2);
    EXPECT_FALSE(net::multiplayer(device.app()).offlineMode());
    device.frames(2);
    EXPECT_EQ(device.text("LobbyStatus"), "Unable to connect to server. Verify internet is available.");
    EXPECT_FALSE(device.isShown("CreateRoomButton"));

    device.tap("LobbyBackButton");
    EXPECT_FALSE(device.isShown("OnlineLobby"));
    EXPECT_FALSE(device.isShown("MainMenuPanel"));
    EXPECT_TRUE(device.isShown("NewGameMenu"));
    device.tap("SinglePlayerButton");
    EXPECT_TRUE(net::multiplayer(device.app()).offlineMode()) << "the setup goes back into offline mode";
    EXPECT_TRUE(net::multiplayer(device.app()).inRoom());
}

// [Rules] The how-to-play panel covers the main menu until it is closed.
TEST(MenuScreen, HowToPlayOpensOverTheMainMenuAndCloses) {
    ScreenDriver device;
    device.tap("HowToPlayButton");
    ASSERT_TRUE(device.isShown("HowToPlayScreen"));
    EXPECT_TRUE(device.isShown("BoardPicture"));
    EXPECT_TRUE(device.isShown("MainMenuPanel")) << "it lies over the main menu";
    device.tap("PlayButton");  // under the panel: the press lands on the panel
    EXPECT_FALSE(device.isShown("NewGameMenu"));
    device.tap("HowToPlayCloseButton");
    EXPECT_FALSE(device.isShown("HowToPlayScreen"));
    device.tap("PlayButton");
    EXPECT_TRUE(device.isShown("NewGameMenu"));
}

// [Rules] The panel says how the cards rank in a run, and names the keys of keyboard play and the hint.
TEST(MenuScreen, HowToPlayTellsTheRanksOfARunAndTheKeys) {
    ScreenDriver device;
    device.tap("HowToPlayButton");
    std::string shown;
    for (const engine::TextLabel* label : device.app().findAll<engine::TextLabel>(false))
        if (label->node().isDescendantOf(device.shown("HowToPlayScreen"))) shown += label->text + "\n";
    for (const char* words : {"the ace is low only", "J, Q, K rank 11, 12, 13", "Q-K-A is no run", "Arrow keys\n",
                              "Enter or Space\n", "Backspace\n", "H\n", "Escape\n", "Tab\n", "Hint button"})
        EXPECT_NE(shown.find(words), std::string::npos) << words;
}

// [Statistics] The screen shows the stored values; a reset asks first.
TEST(MenuScreen, StatisticsShowTheStoredValuesAndResetAfterConfirming) {
    ScreenDriver device;
    auto& store = device.app().prefs();
    store.setInt(keys::withDifficulty(keys::singlePlayerWins, 0), 1);
    store.setInt(keys::withDifficulty(keys::singlePlayerTotalGames, 0), 8);
    store.setInt(keys::withDifficulty(keys::singlePlayerBestRoundScore, 2), 31);
    store.setInt(keys::onlineWins, 2);
    store.setInt(keys::onlineTotalGames, 3);
    store.setInt(keys::onlineBestRoundScore, 44);

    device.tap("StatsButton");
    ASSERT_TRUE(device.isShown("StatsScreen"));
    const auto row = [&](const std::string& prefix) {
        return std::array<std::string, 4>{device.text(prefix + "WinsText"), device.text(prefix + "TotalText"),
                                          device.text(prefix + "PercentText"), device.text(prefix + "BestScoreText")};
    };
    using Row = std::array<std::string, 4>;
    EXPECT_EQ(row("Total"), (Row{"3", "11", "27%", "44"}));
    EXPECT_EQ(row("Easy"), (Row{"1", "8", "12%", "0"}));
    EXPECT_EQ(row("Normal"), (Row{"0", "0", "0%", "0"}));
    EXPECT_EQ(row("Hard"), (Row{"0", "0", "0%", "31"}));
    EXPECT_EQ(row("Online"), (Row{"2", "3", "67%", "44"}));

    device.tap("StatsResetButton");
    ASSERT_TRUE(device.isShown("StatsResetConfirmPanel"));
    // The way out is the highlighted choice, not the destructive one.
    const auto colourOf = [&](const char* control) { return device.shown(control).getComponent<engine::Picture>()->tint; };
    EXPECT_EQ(colourOf("CancelResetButton"), screens::colours::button);
    EXPECT_EQ(colourOf("ConfirmResetButton"), screens::colours::secondaryButton);
    device.tap("CancelResetButton");
    EXPECT_FALSE(device.isShown("StatsResetConfirmPanel"));
    EXPECT_EQ(store.getInt(keys::onlineWins), 2);

    device.tap("StatsResetButton");
    device.tap("ConfirmResetButton");
    EXPECT_FALSE(device.isShown("StatsResetConfirmPanel"));
    EXPECT_TRUE(device.isShown("StatsScreen"));
    EXPECT_EQ(row("Total"), (Row{"0", "0", "0%", "0"}));
    device.tap("StatsCloseButton");
    EXPECT_FALSE(device.isShown("StatsScreen"));
    EXPECT_TRUE(device.isShown("MainMenuPanel"));
}

// Roughly how tall a label's text is once wrapped to its width: DejaVu Sans runs about 0.48 of the font
// size a character in these texts (0.53 bold); taken at 0.52 (0.57), word wrapping wasting a little of
// each line, and lines 1.17 apart, the estimate errs on the tall side. A
// word wider than the label (taken at 0.6 a character, since short words are rarely average) would
// break inside itself, which counts as not fitting at all.
float wrappedHeight(const engine::TextLabel& label, float width) {
    const float perCharacter = label.fontSize * (label.bold ? 0.57f : 0.52f);
    std::size_t longestWord = 0;
    std::size_t word = 0;
    for (const char32_t c : engine::decodeUtf8(label.text)) {
        word = c == U' ' ? 0 : word + 1;
        longestWord = std::max(longestWord, word);
    }
    if (static_cast<float>(longestWord) * label.fontSize * (label.bold ? 0.66f : 0.6f) > width) return 1e9f;
    const float lineWidth = width * 0.92f;
    const float length = static_cast<float>(engine::decodeUtf8(label.text).size()) * perCharacter;
    const float lines = std::max(1.0f, std::ceil(length / lineWidth));
    return lines * label.fontSize * 1.17f;
}

// [Layout] Every control and text of a panel lies inside the design area and clear of the others, its
// text fits its rectangle, and the falling cards pass behind the panels.
TEST(MenuScreen, PanelsFitTheDesignAreaWithoutOverlapping) {
    ScreenDriver device;
    const auto checkShownControls = [&](const std::string& panelName) {
        SCOPED_TRACE(panelName);
        engine::Node& panel = device.shown(panelName);
        std::vector<engine::Node*> parts;
        for (engine::Node* node : device.app().findNodesWithPrefix("")) {
            if (!node->isDescendantOf(panel)) continue;
            const bool control = node->getComponent<engine::Button>() || node->getComponent<engine::Toggle>() ||
                                 node->getComponent<engine::TextInput>();
            if (control || node->getComponent<engine::TextLabel>()) parts.push_back(node);
            if (const auto* text = node->getComponent<engine::TextLabel>()) {
                EXPECT_LE(wrappedHeight(*text, node->size().x), node->size().y + 4) << node->name() << ": " << text->text;
            }
        }
        EXPECT_FALSE(parts.empty());
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const auto rect = device.uiRect(*parts[i]);
            EXPECT_TRUE(rect.inside(ScreenDriver::designArea)) << parts[i]->name();
            for (std::size_t j = i + 1; j < parts.size(); ++j) {
                // A control's own caption lies on it.
                if (parts[j]->isDescendantOf(*parts[i]) || parts[i]->isDescendantOf(*parts[j])) continue;
                EXPECT_FALSE(rect.overlaps(device.uiRect(*parts[j]))) << parts[i]->name() << " and " << parts[j]->name();
            }
        }
    };
    checkShownControls("MainMenuPanel");
    device.tap("PlayButton");
    checkShownControls("NewGameMenu");
    device.tap("SinglePlayerButton");
    checkShownControls("GameSetupMenu");
    device.tap("SetupBackButton");
    device.tap("TwoPlayersButton");
    checkShownControls("GameSetupMenu");
    device.tap("SetupBackButton");
    device.tap("OnlineButton");
    checkShownControls("OnlineLobby");
    device.tap("LobbyBackButton");
    device.tap("NewGameBackButton");
    device.tap("StatsButton");
    checkShownControls("StatsScreen");
    device.tap("StatsResetButton");
    checkShownControls("StatsResetConfirmPanel");
    device.tap("CancelResetButton");
    device.tap("StatsCloseButton");
    device.tap("HowToPlayButton");
    checkShownControls("HowToPlayScreen");

    device.app().stepUntil([&] { return device.app().findAll<services::FallingCard>(false).size() >= 3; }, 0.1, 200);
    for (const services::FallingCard* card : device.app().findAll<services::FallingCard>(false)) {
        EXPECT_GT(card->node().worldPosition().z, device.shown("MainMenuPanel").worldPosition().z) << "behind";
        EXPECT_LT(card->node().worldPosition().z, device.shown("Felt").worldPosition().z) << "in front of the felt";
        const std::string face = device.app().pictures().name(card->node().getComponent<engine::Picture>()->picture);
        EXPECT_TRUE(face.starts_with("card:") && face != "card:back") << face;
        const auto rect = device.uiRect(card->node());
        EXPECT_GE(rect.left, -540 - 60);
        EXPECT_LE(rect.right, 540 + 60);
    }
}

}  // namespace
