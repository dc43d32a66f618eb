/*
 * Drives the main menu through its controller's button methods and checks which panels are active,
 * what the statistics table shows and what is left in the preference store. MenuScreen builds and
 * starts a fully wired screen, and shown() reads its twenty labels back as a grid of strings to
 * compare with an expected one. The tests usually fill the store first and then open the
 * statistics, since the labels are written when that panel opens or a reset runs, not when a
 * stored value changes. The last test follows the lifetime game count from a reset into the review
 * prompt on another screen.
 */
#include <gtest/gtest.h>

#include <array>

#include "engine/App.h"
#include "engine/TextLabel.h"
#include "menus/MainMenuController.h"
#include "menus/PreferenceKeys.h"
#include "services/ReviewRequest.h"
#include "tests/support/QuietDevice.h"

using menus::MainMenuController;
namespace prefs = menus::prefs;

namespace {

using Label = engine::TextLabel* MainMenuController::*;
using Grid = std::array<std::array<std::string, 4>, 5>;  // rows total, easy, normal, hard, online

// Pointers to the controller's label members, laid out as in Grid: wins, games, percent and best
// score across, total, easy, normal, hard and online down. The wiring and shown() both go through
// this table, so its order must match the expected grids.
constexpr std::array<std::array<Label, 4>, 5> statisticsLabels{{
    {&MainMenuController::totalWinsText, &MainMenuController::totalTotalText, &MainMenuController::totalPercentText,
     &MainMenuController::totalBestScoreText},
    {&MainMenuController::easyWinsText, &MainMenuController::easyTotalText, &MainMenuController::easyPercentText,
     &MainMenuController::easyBestScoreText},
    {&MainMenuController::normalWinsText, &MainMenuController::normalTotalText, &MainMenuController::normalPercentText,
     &MainMenuController::normalBestScoreText},
    {&MainMenuController::hardWinsText, &MainMenuController::hardTotalText, &MainMenuController::hardPercentText,
     &MainMenuController::hardBestScoreText},
    {&MainMenuController::onlineWinsText, &MainMenuController::onlineTotalText, &MainMenuController::onlinePercentText,
     &MainMenuController::onlineBestScoreText},
}};

// What the table shows with nothing stored, and again after a reset.
const Grid freshInstall{{{"0", "0", "0%", "0"},
                         {"0", "0", "0%", "0"},
                         {"0", "0", "0%", "0"},
                         {"0", "0", "0%", "0"},
                         {"0", "0", "0%", "0"}}};

// The menu screen with every panel and label wired, started; the statistics screen begins hidden.
struct MenuScreen {
    // Loads the screen and steps one frame before the controller is looked up, so a test begins
    // with a started menu. Values that the start itself should see must be stored before this
    // runs.
    explicit MenuScreen(engine::App& device) : app(device) {
        app.registerScreen("MainMenu", [](engine::App&, engine::Node& root) {
            auto& c = root.createChild("MainMenuController").addComponent<MainMenuController>();
            // Three panels are switched off by hand below, but newGameMenu and gameSetupMenu are
            // left as created; the first test expects the controller to have hidden both by the
            // end of the first frame.
            c.mainMenu = &root.createChild("MainMenu");
            c.newGameMenu = &root.createChild("NewGameMenu");
            c.gameSetupMenu = &root.createChild("GameSetupMenu");
            c.howToPlayScreen = &root.createChild("HowToPlay");
            c.howToPlayScreen->setActive(false);
            c.statsScreen = &root.createChild("StatsScreen");
            c.statsScreen->setActive(false);
            c.statsResetConfirmPanel = &root.createChild("StatsResetConfirm");
            c.statsResetConfirmPanel->setActive(false);
            // The labels start as "-", which no expected grid contains, so a cell the controller
            // fails to fill is noticed.
            for (const auto& row : statisticsLabels)
                for (const Label label : row)
                    c.*label = &c.statsScreen->createChild("label").addComponent<engine::TextLabel>("-");
        });
        app.loadScreen("MainMenu");
        app.step(0.016);
        controller = app.findFirstActive<MainMenuController>();
    }

    // Reads the label texts as they stand and refreshes nothing, which lets a test show that a
    // later store write has not reached the screen.
    Grid shown() const {
        Grid grid;
        for (std::size_t r = 0; r < grid.size(); ++r)
            for (std::size_t c = 0; c < 4; ++c) grid[r][c] = (controller->*statisticsLabels[r][c])->text;
        return grid;
    }
    bool active(engine::Node* panel) const { return panel->activeSelf(); }

    // Held by reference, so the app has to outlive this struct; the tests declare it first.
    engine::App& app;
    MainMenuController* controller = nullptr;
};

// [Menu] The screen opens on the main menu, and the display never sleeps on it.
TEST(MainMenu, StartShowsTheMainMenuAndTheButtonsSwapPanels) {
    engine::App app(test::quietOptions());
    MenuScreen menu(app);
    MainMenuController& c = *menu.controller;
    EXPECT_TRUE(app.screenSleepNever());
    EXPECT_TRUE(menu.active(c.mainMenu));
    EXPECT_FALSE(menu.active(c.newGameMenu));
    EXPECT_FALSE(menu.active(c.gameSetupMenu));

    // Switched on by hand so that playGame has something to hide; otherwise the check on this
    // panel would pass without it.
    c.gameSetupMenu->setActive(true);
    c.playGame();
    EXPECT_FALSE(menu.active(c.mainMenu));
    EXPECT_FALSE(menu.active(c.gameSetupMenu));
    EXPECT_TRUE(menu.active(c.newGameMenu));

    c.howToPlay();
    EXPECT_TRUE(menu.active(c.howToPlayScreen));
    c.closeHowToPlay();
    EXPECT_FALSE(menu.active(c.howToPlayScreen));

    // After playGame the main menu is already hidden and the new game menu open, and options has
    // to leave both that way.
    c.options();
    EXPECT_FALSE(menu.active(c.mainMenu));
    EXPECT_TRUE(menu.active(c.newGameMenu));

    EXPECT_FALSE(app.quitRequested());
    c.exitGame();
    EXPECT_TRUE(app.quitRequested());
}

// The controller is added with none of its panels or labels assigned, so each call below has to
// cope with null pointers.
TEST(MainMenu, PanelsAndLabelsLeftUnsetAreSkipped) {
    engine::App app(test::quietOptions());
    app.registerScreen(
        "Bare", [](engine::App&, engine::Node& root) { root.createChild("c").addComponent<MainMenuController>(); });
    app.loadScreen("Bare");
    app.step(0.016);
    MainMenuController& c = *app.findFirstActive<MainMenuController>();
    // A non-zero value, so that the zero read after the reset must have been written by it.
    app.prefs().setInt(prefs::onlineWins, 1);
    EXPECT_NO_THROW({
        c.playGame();
        c.howToPlay();
        c.closeHowToPlay();
        c.viewStats();
        c.showStatsResetConfirmation();
        c.resetStats();
        c.cancelStatsReset();
        c.closeStats();
    });
    // The fallback of -1 tells a stored zero from a missing key.
    EXPECT_EQ(app.prefs().getInt(prefs::onlineWins, -1), 0) << "the reset works without a screen to show";
}

// [Statistics] Rounding takes wins / games * 100 with halves to the even neighbour.
TEST(Statistics, PercentOfARow) {
    struct Case {
        std::int64_t wins, games;
        const char* shown;
    };
    // The eighths land on halves: 12.5 goes down to 12 and 37.5 up to 38, 62.5 down to 62 and 87.5
    // up to 88. A game count of zero or less gives "0%" instead of a division, and more wins than
    // games is not capped, so 6 of 4 gives "150%".
    for (const Case c : {Case{2, 3, "67%"}, Case{1, 8, "12%"}, Case{3, 8, "38%"}, Case{5, 8, "62%"}, Case{7, 8, "88%"},
                         Case{1, 3, "33%"}, Case{5, 5, "100%"}, Case{0, 4, "0%"}, Case{0, 0, "0%"}, Case{3, 0, "0%"},
                         Case{3, -2, "0%"}, Case{6, 4, "150%"}})
        EXPECT_EQ(MainMenuController::percentText(c.wins, c.games), c.shown) << c.wins << " of " << c.games;
}

TEST(Statistics, FreshInstallShowsZeroEverywhere) {
    engine::App app(test::quietOptions());
    MenuScreen menu(app);
    EXPECT_FALSE(menu.active(menu.controller->statsScreen));
    menu.controller->viewStats();
    EXPECT_TRUE(menu.active(menu.controller->statsScreen));
    EXPECT_EQ(menu.shown(), freshInstall);
    menu.controller->closeStats();
    EXPECT_FALSE(menu.active(menu.controller->statsScreen));
}

// Stores one single-player row; d picks the difficulty, 0 easy, 1 normal and 2 hard, and so lands
// in grid row d + 1.
void storeRow(engine::PreferenceStore& store, std::int32_t d, std::int32_t wins, std::int32_t games,
              std::int32_t best) {
    store.setInt(prefs::withDifficulty(prefs::singlePlayerWins, d), wins);
    store.setInt(prefs::withDifficulty(prefs::singlePlayerTotalGames, d), games);
    store.setInt(prefs::withDifficulty(prefs::singlePlayerBestRoundScore, d), best);
}

// Gives the four stored rows distinct best scores, so a mixed-up row is noticed, and adds settings
// and names that a reset must leave alone. The rows add up to 3 + 8 + 5 + 8 = 24 games, fewer than
// the lifetime count of 31, so a total taken from the wrong key would differ.
void storeSomeHistory(engine::PreferenceStore& store) {
    storeRow(store, 0, 2, 3, 17);
    storeRow(store, 1, 1, 8, 24);
    storeRow(store, 2, 0, 5, 12);
    store.setInt(prefs::onlineWins, 3);
    store.setInt(prefs::onlineTotalGames, 8);
    store.setInt(prefs::onlineBestRoundScore, 29);
    store.setInt(prefs::totalGameCount, 31);  // local two-person games count here and in no row
    store.setInt(prefs::numPlayers, 2);
    store.setInt(prefs::computerDifficulty, 2);
    store.setString(prefs::player1Name, "Ada");
    store.setString(prefs::player2Name, "Bo");
}

TEST(Statistics, RowsAndTheirTotal) {
    engine::App app(test::quietOptions());
    storeSomeHistory(app.prefs());
    MenuScreen menu(app);
    menu.controller->viewStats();
    // Total: 6 of 24 games, and the best round of all four rows, here an online one.
    const Grid expected{{{"6", "24", "25%", "29"},
                         {"2", "3", "67%", "17"},
                         {"1", "8", "12%", "24"},
                         {"0", "5", "0%", "12"},
                         {"3", "8", "38%", "29"}}};
    EXPECT_EQ(menu.shown(), expected);

    // Values are read when the screen opens: what is stored later shows the next time.
    app.prefs().setInt(prefs::onlineBestRoundScore, 10);
    // Difficulty 2 is the hard row, which goes from 0 of 5 to 5 of 5.
    app.prefs().setInt(prefs::withDifficulty(prefs::singlePlayerWins, 2), 5);
    EXPECT_EQ(menu.shown(), expected);
    menu.controller->closeStats();
    menu.controller->viewStats();
    // Wins are now 2 + 1 + 5 + 3 = 11 of 24, or 45.8, shown as 46%. With the online best down to
    // 10, the highest is the normal row's 24.
    EXPECT_EQ(menu.shown()[0], (std::array<std::string, 4>{"11", "24", "46%", "24"}));
    EXPECT_EQ(menu.shown()[3], (std::array<std::string, 4>{"5", "5", "100%", "12"}));
}

// The twelve keys are wins, games and best score for three difficulties and online play; the total
// row and the percentages are worked out from them.
TEST(Statistics, ResetZeroesTheTwelveKeysOnly) {
    engine::App app(test::quietOptions());
    storeSomeHistory(app.prefs());
    MenuScreen menu(app);
    MainMenuController& c = *menu.controller;
    c.viewStats();

    c.showStatsResetConfirmation();
    EXPECT_TRUE(menu.active(c.statsResetConfirmPanel));
    c.cancelStatsReset();
    EXPECT_FALSE(menu.active(c.statsResetConfirmPanel));
    EXPECT_EQ(app.prefs().getInt(prefs::onlineWins), 3) << "cancel changes nothing";

    c.showStatsResetConfirmation();
    // The reset closes the confirmation but keeps the statistics open, and it rewrites the labels
    // itself: the grid is compared without another viewStats.
    c.resetStats();
    EXPECT_FALSE(menu.active(c.statsResetConfirmPanel));
    EXPECT_TRUE(menu.active(c.statsScreen));
    EXPECT_EQ(menu.shown(), freshInstall);
    // The keys must still exist and hold zero, so a reset that merely deleted them would fail
    // here.
    for (const std::string& key : prefs::statisticsKeys()) {
        EXPECT_TRUE(app.prefs().hasKey(key)) << key;
        EXPECT_EQ(app.prefs().getInt(key, -1), 0) << key;
    }
    // These lie outside the statistics keys and must keep the values storeSomeHistory gave them.
    EXPECT_EQ(app.prefs().getInt(prefs::totalGameCount), 31);
    EXPECT_EQ(app.prefs().getInt(prefs::numPlayers), 2);
    EXPECT_EQ(app.prefs().getInt(prefs::computerDifficulty), 2);
    EXPECT_EQ(app.prefs().getString(prefs::player1Name), "Ada");
    EXPECT_EQ(app.prefs().getString(prefs::player2Name), "Bo");
}

// [Statistics][Review] A reset keeps the lifetime count, so the prompt keeps its five-game cadence.
TEST(Statistics, TheReviewCadenceOutlivesAReset) {
    engine::App app(test::quietOptions());
    // Both counts start at 4, but the reset clears only the online one. Had it cleared the
    // lifetime count too, the next game would make it 1 and not 5.
    app.prefs().setInt(prefs::totalGameCount, 4);
    app.prefs().setInt(prefs::onlineTotalGames, 4);
    MenuScreen menu(app);
    menu.controller->resetStats();

    app.registerScreen("AdPermScene", [](engine::App&, engine::Node& root) {
        root.createChild("ReviewRequest").addComponent<services::ReviewRequest>();
    });
    app.loadScreen("AdPermScene");
    app.step(0.016);
    app.prefs().setInt(prefs::totalGameCount, app.prefs().getInt(prefs::totalGameCount) + 1);  // the fifth game
    // Drops what loading the screens logged, so the comparison sees only the lines of the request.
    app.log().clearLines();
    app.findFirstActive<services::ReviewRequest>()->RequestReviewFlow();
    EXPECT_EQ(app.log().lines(),
              (std::vector<std::string>{"Checking if should show review request: 5", "Requesting Review"}));
}

}  // namespace
