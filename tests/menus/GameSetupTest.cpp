/*
 * Checks how the menu's chooser and setup panel turn a choice of mode into stored preferences, a
 * room and visible panels. Each test builds its own Menus, calls the chooser or changes a field or
 * toggle, and then reads back the preferences, the room service, the log and the nodes. Showing
 * the panel is the central step: it fills the fields from the preferences, enters offline mode and
 * creates a room, and the toggles write nothing before it. Most effects are expected within the
 * call itself, while a screen load needs a stepped frame.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/App.h"
#include "engine/TextInput.h"
#include "engine/Toggle.h"
#include "menus/GameSetup.h"
#include "menus/NewGameController.h"
#include "menus/PreferenceKeys.h"
#include "net/Multiplayer.h"
#include "tests/support/QuietDevice.h"

using menus::GameSetup;
using menus::NewGameController;
namespace prefs = menus::prefs;

namespace {

// Counts the rooms the service reports created, and what else it reports.
struct RoomWatcher : net::RoomListener {
    // A count and not a flag, because inRoom() is true in the first offline room and in its
    // replacement alike; a count of 2 proves that a new one was made.
    int roomsCreated = 0;
    void onCreatedRoom() override { ++roomsCreated; }
};

// The menu screen's chooser, setup panel and lobby, wired as the real screen wires them; started, with
// only the main menu shown.
struct Menus {
    Menus() : app(test::quietOptions()) {
        // The service is provided and watched before the screen loads, so the menus use this very
        // instance and the watcher counts from the first room on.
        room = std::make_shared<net::Multiplayer>(app);
        app.provide<net::Multiplayer>(room);
        room->addListener(watcher);
        // An empty screen is enough: Play needs the name registered so that the load has somewhere
        // to go.
        app.registerScreen("AdPermScene", [](engine::App&, engine::Node&) {});
        app.registerScreen("MainMenu", [](engine::App&, engine::Node& root) {
            auto& chooser = root.createChild("NewGameController").addComponent<NewGameController>();
            chooser.mainMenu = &root.createChild("MainMenuPanel");
            chooser.newGameMenu = &root.createChild("NewGameMenu");
            chooser.gameSetupMenuOnline = &root.createChild("OnlineLobby");
            chooser.gameSetupMenuOnline->setActive(false);
            Node& panel = root.createChild("GameSetupMenu");
            // Hidden before GameSetup is added, so the fields below can all be filled in before
            // the first showing prepares the panel.
            panel.setActive(false);
            chooser.gameSetupMenu = &panel;

            auto& setup = panel.addComponent<GameSetup>();
            setup.mainMenu = chooser.mainMenu;
            setup.newGameMenu = chooser.newGameMenu;
            setup.gameSetupMenu = &panel;
            setup.player1Input = &panel.createChild("Player1Input").addComponent<engine::TextInput>();
            setup.player2Input = &panel.createChild("Player2Input").addComponent<engine::TextInput>();
            // The callback's new text is not passed on; the panel's method takes no argument.
            // Capturing by reference works because the panel and its inputs belong to the same
            // screen.
            setup.player1Input->onValueChanged = [&setup](const std::string&) { setup.updatePlayer1Name(); };
            setup.player2Input->onValueChanged = [&setup](const std::string&) { setup.updatePlayer2Name(); };
            Node& group = panel.createChild("computerDifficulty");
            auto& choice = group.addComponent<engine::ToggleGroup>();
            setup.computerDifficulty = &group;
            engine::Toggle* toggles[3];
            // The index is also the stored difficulty: 0 easy, 1 normal, 2 hard.
            for (int d = 0; d < 3; ++d) {
                toggles[d] = &group.createChild("Toggle" + std::to_string(d)).addComponent<engine::Toggle>();
                // The shared group is what turns the previous toggle off when another is turned
                // on.
                toggles[d]->group = &choice;
            }
            setup.easyToggle = toggles[0];
            setup.normalToggle = toggles[1];
            setup.hardToggle = toggles[2];
            setup.easyToggle->onValueChanged = [&setup](engine::Toggle& t) { setup.setEasy(t); };
            setup.normalToggle->onValueChanged = [&setup](engine::Toggle& t) { setup.setNormal(t); };
            setup.hardToggle->onValueChanged = [&setup](engine::Toggle& t) { setup.setHard(t); };
        });
        app.loadScreen("MainMenu");
        // A load takes effect at the end of a frame, so without this step the lookups below would
        // find no menu.
        app.step(0.016);
        chooser = app.findFirstActive<NewGameController>();
        // The panel is still hidden, so the search has to include inactive nodes.
        setup = app.findAll<GameSetup>(true).front();
    }
    // The members are destroyed after this body, the watcher before the room, so the room must let
    // go of the watcher first.
    ~Menus() { room->removeListener(watcher); }

    using Node = engine::Node;
    // True only if the node and all its parents are active, so a field inside a hidden panel does
    // not count as shown.
    bool shown(Node* node) const { return node->activeInHierarchy(); }
    // In the order easy, normal, hard. Expert is not among them, so all three are false while it
    // is chosen.
    std::array<bool, 3> togglesOn() const {
        return {setup->easyToggle->isOn(), setup->normalToggle->isOn(), setup->hardToggle->isOn()};
    }

    // Declared first because the room is built from it; it is therefore also destroyed last.
    engine::App app;
    std::shared_ptr<net::Multiplayer> room;
    RoomWatcher watcher;
    // Both pointers lead into the loaded MainMenu screen, so the test of Play uses them only
    // before the frame that replaces that screen.
    NewGameController* chooser = nullptr;
    GameSetup* setup = nullptr;
};

// [Setup] A first run: empty names, normal difficulty, and the key stored as soon as the panel shows.
TEST(GameSetup, FirstShowingPreparesAnOfflineRoomAndTheDefaults) {
    Menus menus;
    EXPECT_TRUE(menus.room->automaticallySyncScreen()) << "the chooser turns screen sync on at start";
    // Without this check, the 1 read below might have been stored before the panel was shown.
    EXPECT_FALSE(menus.app.prefs().hasKey(prefs::computerDifficulty));

    menus.chooser->singlePlayer();
    GameSetup& setup = *menus.setup;
    EXPECT_TRUE(menus.shown(setup.gameSetupMenu));
    EXPECT_FALSE(menus.shown(menus.chooser->newGameMenu));
    EXPECT_EQ(setup.player1Input->text(), "");
    EXPECT_EQ(setup.player2Input->text(), "");
    EXPECT_EQ(menus.togglesOn(), (std::array<bool, 3>{false, true, false}));
    // The fallback -1 differs from the expected 1, so a missing key cannot pass for a stored
    // normal.
    EXPECT_EQ(menus.app.prefs().getInt(prefs::computerDifficulty, -1), 1);
    EXPECT_EQ(setup.difficulty, 1);
    EXPECT_TRUE(setup.togglesEnabled);
    EXPECT_EQ(menus.app.prefs().getInt(prefs::numPlayers), 1);
    EXPECT_FALSE(menus.app.prefs().hasKey(prefs::player1Name)) << "filling the fields writes nothing";

    EXPECT_TRUE(menus.room->offlineMode());
    EXPECT_TRUE(menus.room->inRoom());
    EXPECT_EQ(menus.room->roomName(), "");
    EXPECT_EQ(menus.watcher.roomsCreated, 1);
    const engine::Log& log = menus.app.log();
    EXPECT_TRUE(log.contains("Num Players: 1"));
    EXPECT_TRUE(log.contains("Offline mode connected to master"));
    EXPECT_TRUE(log.contains("Player Pref Difficulty: 1"));
    EXPECT_FALSE(log.contains("Clicked Normal")) << "the preparation's own toggle changes write nothing";
}

TEST(GameSetup, StoredNamesAndDifficultyFillThePanelAndEditsAreStored) {
    Menus menus;
    auto& store = menus.app.prefs();
    // Stored before a mode is chosen, because the panel reads the preferences when it is shown.
    store.setString(prefs::player1Name, "Ada");
    store.setString(prefs::player2Name, "Bea");
    store.setInt(prefs::computerDifficulty, 2);
    menus.chooser->twoPlayer();
    GameSetup& setup = *menus.setup;
    EXPECT_EQ(setup.player1Input->text(), "Ada");
    EXPECT_EQ(setup.player2Input->text(), "Bea");
    // The toggles follow the stored 2 even here, where two-player mode hides the difficulty group.
    EXPECT_EQ(menus.togglesOn(), (std::array<bool, 3>{false, false, true}));
    EXPECT_TRUE(menus.app.log().contains("Player Pref Difficulty: 2"));

    setup.player1Input->setText("Cy");
    setup.player2Input->setText("");
    EXPECT_EQ(store.getString(prefs::player1Name), "Cy");
    EXPECT_TRUE(store.hasKey(prefs::player2Name));
    // The fallback "unset" would come back if the key were missing, so an empty result has to be
    // the stored name.
    EXPECT_EQ(store.getString(prefs::player2Name, "unset"), "") << "an empty name is stored as typed";
}

// [Modes] The chooser shapes the panel before it shows it.
TEST(GameSetup, EachModeShowsItsOwnFields) {
    struct Case {
        // A pointer to the chooser's method, so one loop body can run all three modes.
        void (NewGameController::*choose)();
        int numPlayers;
        bool player2Field;
        bool difficulty;
        bool setupShown;
        bool lobbyShown;
    };
    const Case cases[] = {
        {&NewGameController::singlePlayer, 1, false, true, true, false},
        {&NewGameController::twoPlayer, 2, true, false, true, false},
        // Online stores two players, though the setup panel never shows.
        {&NewGameController::twoPlayerOnline, 2, true, false, false, true},
    };
    for (const Case& c : cases) {
        // Built anew for each mode, so no preference, panel or room carries over from the case
        // before.
        Menus menus;
        SCOPED_TRACE(c.numPlayers);
        (menus.chooser->*c.choose)();
        GameSetup& setup = *menus.setup;
        EXPECT_EQ(menus.app.prefs().getInt(prefs::numPlayers), c.numPlayers);
        EXPECT_EQ(setup.numberOfPlayers, c.numPlayers);
        // Asks for the field's own flag and not shown(): in online mode the panel around it is
        // hidden, yet the field itself is expected to be on.
        EXPECT_EQ(setup.player2Input->node().activeSelf(), c.player2Field);
        EXPECT_EQ(setup.computerDifficulty->activeSelf(), c.difficulty);
        EXPECT_EQ(menus.shown(setup.gameSetupMenu), c.setupShown);
        EXPECT_EQ(menus.shown(menus.chooser->gameSetupMenuOnline), c.lobbyShown);
        EXPECT_FALSE(menus.shown(menus.chooser->newGameMenu));
        // The setupShown column also serves as the expected offline mode, since the two modes that
        // show the panel are the two local ones.
        EXPECT_EQ(menus.room->offlineMode(), c.setupShown) << "online play leaves offline mode";
    }
}

// [Room] Whatever came before, showing the panel again ends in offline mode in a new offline room.
TEST(GameSetup, ShowingThePanelAgainMakesANewOfflineRoom) {
    {
        SCOPED_TRACE("after a local game's room");
        Menus menus;
        menus.chooser->singlePlayer();
        // The panel's back() returns to the new game menu, whereas the chooser's back(), used
        // further down, returns to the main menu.
        menus.setup->back();
        EXPECT_TRUE(menus.shown(menus.chooser->newGameMenu));
        EXPECT_FALSE(menus.shown(menus.chooser->mainMenu));
        EXPECT_TRUE(menus.room->inRoom()) << "going back leaves the offline room in place";
        // Cleared so that the count below covers the second showing alone.
        menus.app.log().clearLines();

        menus.chooser->twoPlayer();
        EXPECT_TRUE(menus.room->offlineMode());
        EXPECT_TRUE(menus.room->inRoom());
        EXPECT_EQ(menus.watcher.roomsCreated, 2);
        EXPECT_TRUE(menus.app.log().contains("Disconnect reported: ClientDisconnected"));
        // Exactly one entry into offline mode, although leaving the old room also reports a
        // disconnect, which a shown panel answers by going offline too.
        EXPECT_EQ(menus.app.log().count("Offline mode connected to master"), 1u);
    }
    {
        SCOPED_TRACE("after the online lobby");
        Menus menus;
        menus.chooser->singlePlayer();
        menus.setup->back();
        menus.chooser->twoPlayerOnline();
        // The lobby has left both the room and offline mode, so the next showing starts from
        // neither, unlike the block above.
        EXPECT_FALSE(menus.room->offlineMode());
        EXPECT_FALSE(menus.room->inRoom());
        menus.chooser->back();
        EXPECT_TRUE(menus.shown(menus.chooser->mainMenu));

        menus.chooser->singlePlayer();
        EXPECT_TRUE(menus.room->offlineMode());
        EXPECT_TRUE(menus.room->inRoom());
        // One room for each showing of the setup panel; the visit to the lobby adds none.
        EXPECT_EQ(menus.watcher.roomsCreated, 2);
    }
}

// [Room] The panel listens only while shown: a disconnect then leads back into offline mode.
TEST(GameSetup, ADisconnectWhileShownLeadsBackIntoOfflineMode) {
    Menus menus;
    menus.chooser->singlePlayer();
    // No frame is stepped after this call: the panel has to react to the disconnect before
    // disconnect() returns.
    menus.room->disconnect();
    EXPECT_TRUE(menus.room->offlineMode());
    EXPECT_TRUE(menus.room->inRoom());
    EXPECT_EQ(menus.watcher.roomsCreated, 2);

    menus.setup->back();
    menus.room->disconnect();
    EXPECT_FALSE(menus.room->offlineMode()) << "a hidden panel hears nothing";
    // Still 2: one room from the showing and one from the first disconnect, with none added by the
    // second.
    EXPECT_EQ(menus.watcher.roomsCreated, 2);
}

// [Difficulty] Only a toggle turned on, once the panel is prepared, chooses.
TEST(GameSetup, OnlyAToggleTurnedOnAfterPreparingChoosesTheDifficulty) {
    Menus menus;
    GameSetup& setup = *menus.setup;
    auto& store = menus.app.prefs();
    // The toggle's handler is already wired at this point, so it is the panel that must hold back
    // the write until it is prepared.
    setup.hardToggle->setIsOn(true);
    EXPECT_FALSE(store.hasKey(prefs::computerDifficulty)) << "not yet prepared";

    menus.chooser->singlePlayer();
    EXPECT_EQ(store.getInt(prefs::computerDifficulty), 1);
    // The early change to hard is lost: with no stored key, preparing the panel selects normal and
    // turns hard off.
    EXPECT_EQ(menus.togglesOn(), (std::array<bool, 3>{false, true, false}));

    // The handler receives the toggle, whichever way it changed, so the panel has to check that it
    // is on before storing anything.
    setup.normalToggle->setIsOn(false);
    EXPECT_EQ(store.getInt(prefs::computerDifficulty), 1) << "turning a toggle off writes nothing";
    EXPECT_EQ(setup.difficulty, 1);

    menus.app.log().clearLines();
    setup.easyToggle->setIsOn(true);
    EXPECT_EQ(store.getInt(prefs::computerDifficulty), 0);
    EXPECT_EQ(setup.difficulty, 0);
    setup.hardToggle->setIsOn(true);  // the group turns easy off
    EXPECT_FALSE(setup.easyToggle->isOn());
    EXPECT_EQ(store.getInt(prefs::computerDifficulty), 2);
    // The whole log is compared: when hard switches easy off through the group, that change must
    // not add a third line.
    EXPECT_EQ(menus.app.log().lines(), (std::vector<std::string>{"Clicked Easy", "Clicked Hard"}));

    setup.back();
    // Showing the panel again reads the stored 2, where the first showing found no key and fell
    // back to normal.
    menus.chooser->singlePlayer();
    EXPECT_EQ(menus.togglesOn(), (std::array<bool, 3>{false, false, true})) << "the choice is kept";
}

TEST(GameSetup, PlayLoadsTheGameScreenThroughTheRoomService) {
    Menus menus;
    menus.chooser->singlePlayer();
    // Play only requests the load, so the old screen is still active until the step below.
    menus.setup->Play();
    EXPECT_EQ(menus.app.activeScreenName(), "MainMenu") << "the load takes effect at the end of the frame";
    menus.app.step(0.016);
    EXPECT_EQ(menus.app.activeScreenName(), "AdPermScene");
    EXPECT_TRUE(menus.room->inRoom()) << "the game is played in the offline room";
}

// [Expert] The fourth level, with its strength shown only while it is chosen; a stored 3 turns it on.
TEST(GameSetup, ExpertIsTheFourthLevelWithAStrengthShownOnlyForIt) {
    Menus menus;
    GameSetup& setup = *menus.setup;
    engine::Node& group = *setup.computerDifficulty;
    // Menus builds three toggles, so the fourth is added here, before the first showing. The other
    // tests thus run the panel with no expert toggle set.
    auto& expert = group.createChild("Toggle3").addComponent<engine::Toggle>();
    expert.group = group.getComponent<engine::ToggleGroup>();
    expert.onValueChanged = [&setup](engine::Toggle& t) { setup.setExpert(t); };
    setup.expertToggle = &expert;
    engine::Node& strength = group.createChild("ExpertStrength");
    auto& strengthChoice = strength.addComponent<engine::ToggleGroup>();
    // Strengths run from 1 to 5 and sit at index step - 1: strength 2 is at index 1 and stores 2.
    // The step is captured by value because the handler outlives the loop.
    for (std::int32_t step = 1; step <= 5; ++step) {
        auto& toggle = strength.createChild("Strength" + std::to_string(step)).addComponent<engine::Toggle>();
        toggle.group = &strengthChoice;
        toggle.onValueChanged = [&setup, step](engine::Toggle& t) { setup.setExpertStrength(t, step); };
        setup.expertStrengthToggles[static_cast<std::size_t>(step - 1)] = &toggle;
    }
    setup.expertStrengthGroup = &strength;
    menus.app.prefs().setInt(prefs::computerDifficulty, 3);

    menus.chooser->singlePlayer();
    EXPECT_TRUE(expert.isOn());
    EXPECT_EQ(menus.togglesOn(), (std::array<bool, 3>{false, false, false}));
    EXPECT_TRUE(menus.shown(&strength));
    // Index 4 is strength 5. It is a default for display, and the next check makes sure that it is
    // not stored.
    EXPECT_TRUE(setup.expertStrengthToggles[4]->isOn()) << "full strength until one is chosen";
    EXPECT_FALSE(menus.app.prefs().hasKey(prefs::expertStrength));

    setup.expertStrengthToggles[1]->setIsOn(true);
    EXPECT_EQ(menus.app.prefs().getInt(prefs::expertStrength), 2);
    // Hard shares the group with expert, so this turns expert off and its strength choice has to
    // disappear.
    setup.hardToggle->setIsOn(true);
    EXPECT_EQ(menus.app.prefs().getInt(prefs::computerDifficulty), 2);
    EXPECT_FALSE(menus.shown(&strength));
    expert.setIsOn(true);
    EXPECT_EQ(menus.app.prefs().getInt(prefs::computerDifficulty), 3);
    EXPECT_TRUE(menus.shown(&strength));
    // Strength 2 is still selected after the detour through hard, so hiding the choice must not
    // reset it to full.
    EXPECT_TRUE(setup.expertStrengthToggles[1]->isOn());
}

}  // namespace
