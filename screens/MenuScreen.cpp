#include "screens/MenuScreen.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/App.h"
#include "engine/BoxCollider2D.h"
#include "engine/Button.h"
#include "engine/MainView.h"
#include "engine/Picture.h"
#include "engine/TextInput.h"
#include "engine/TextLabel.h"
#include "engine/Toggle.h"
#include "menus/GameSetup.h"
#include "menus/Launcher.h"
#include "menus/MainMenuController.h"
#include "menus/NewGameController.h"
#include "menus/SettingsController.h"
#include "menus/ShareCodeScript.h"
#include "screens/CardArt.h"
#include "screens/MatchesBrowser.h"
#include "screens/MatchesPanels.h"
#include "screens/MenuPanels.h"
#include "screens/WideLayout.h"
#include "screens/WideTable.h"
#include "screens/Widgets.h"
#include "services/FallingCards.h"
#include "table/FitToParent.h"
#include "table/UiRoot.h"

namespace screens {

using engine::Node;
using engine::TextLabel;
using engine::Vec2;

namespace {

constexpr engine::Color menuBox{0.10f, 0.12f, 0.16f, 0.60f};
constexpr engine::Color field{0.97f, 0.97f, 0.94f, 1};
constexpr float fallingCardsDepth = 3;  // in front of the felt, behind every panel

// [Falling cards]
//
// The spawner works in screen pixels with y up from the bottom edge, so it sits under a node whose
// origin is the bottom-left corner of the design area. A card starts at the spawner's own height above
// the spawner: at 2 x 1020 = 2040, just above the top edge, and goes once it is below -95.
void buildFallingCards(engine::App& app, Node& canvas) {
    const CardArt& art = cardArt(app);
    Node& area = place(canvas, "FallingCards", {-540, -960}, {1080, 1920}, fallingCardsDepth);

    Node& templates = area.createChild("FallingCardTemplates");
    templates.setActive(false);
    Node& card = place(templates, "FallingCard", {0, 0}, {120, 164});
    card.addComponent<engine::Picture>(art.back);
    auto& falling = card.addComponent<services::FallingCard>();
    falling.cardBack = art.back;
    falling.screenFrame = &area;

    Node& spawnerNode = place(area, "FallingCardSpawner", {540, 1020}, {0, 0});
    auto& spawner = spawnerNode.addComponent<services::FallingCards>();
    spawner.cardFaces.assign(art.faces.begin(), art.faces.end());
    spawner.fallingCardPrefab = &card;
}

// [Main menu]

Node& buildMainMenu(Node& canvas, menus::MainMenuController& c, MatchesBrowser& matches) {
    Node& panel = place(canvas, "MainMenuPanel", {0, 0}, {1080, 1920});
    auto& title = label(panel, "Title", "Pellandry", {0, 540}, {1000, 200}, 150);
    title.bold = true;
    label(panel, "Tagline", "Cribbage hands on a five-by-five grid", {0, 390}, {1000, 60}, 42, colours::softText);

    Node& box = rectangle(panel, "Box", {0, -140}, {720, 780}, menuBox, 0);
    button(box, "PlayButton", "Play", {0, 288}, {600, 120}, [&c] { c.playGame(); });
    button(box, "HowToPlayButton", "How to Play", {0, 144}, {600, 120}, [&c] { c.howToPlay(); }, colours::secondaryButton);
    button(box, "StatsButton", "Statistics", {0, 0}, {600, 120}, [&c] { c.viewStats(); }, colours::secondaryButton);
    button(box, "MatchesButton", "Matches", {0, -144}, {600, 120}, [&matches] { matches.open(); }, colours::secondaryButton);
    button(box, "QuitButton", "Quit", {0, -288}, {600, 120}, [&c] { c.exitGame(); }, colours::secondaryButton);
    return panel;
}

// [Settings] two check boxes in a box of their own under the main menu's buttons.

engine::Toggle& settingToggle(Node& parent, const std::string& name, const std::string& caption, float y) {
    Node& node = place(parent, name, {0, y}, {560, 90}, -0.02f);
    node.addComponent<engine::BoxCollider2D>();
    auto& toggle = node.addComponent<engine::Toggle>();
    // The check box is drawn at the left of the toggle; the caption follows it.
    auto& text = label(node, "Label", caption, {40, 0}, {480, 90}, 44);
    text.align = engine::TextAlign::left;
    return toggle;
}

void buildSettings(Node& mainMenu, menus::SettingsController& settings) {
    Node& box = rectangle(mainMenu, "SettingsBox", {0, -690}, {720, 230}, menuBox, 0);
    settings.fourColourToggle = &settingToggle(box, "FourColourToggle", "Four-colour deck", 50);
    settings.soundToggle = &settingToggle(box, "SoundToggle", "Sound", -50);
    settings.soundCaption = settings.soundToggle->node().findChild("Label")->getComponent<engine::TextLabel>();
    settings.fourColourToggle->onValueChanged = [&settings](engine::Toggle& t) { settings.setFourColourDeck(t); };
    settings.soundToggle->onValueChanged = [&settings](engine::Toggle& t) { settings.setSound(t); };
}

// [New-game chooser]

Node& buildNewGameMenu(Node& canvas, menus::NewGameController& c) {
    Node& panel = rectangle(canvas, "NewGameMenu", {0, 0}, {900, 1200}, colours::solidPanel, 0);
    label(panel, "Title", "New Game", {0, 500}, {800, 90}, 72).bold = true;
    struct Choice {
        const char* name;
        const char* caption;
        const char* detail;
        void (menus::NewGameController::*choose)();
    };
    const std::array<Choice, 3> choices{{
        {"SinglePlayerButton", "Single Player", "Play against the computer", &menus::NewGameController::singlePlayer},
        {"TwoPlayersButton", "Two Players", "Two people take turns on this device", &menus::NewGameController::twoPlayer},
        {"OnlineButton", "Online", "Play a friend on another device", &menus::NewGameController::twoPlayerOnline},
    }};
    float y = 300;
    for (const Choice& choice : choices) {
        const auto choose = choice.choose;
        button(panel, choice.name, choice.caption, {0, y}, {640, 130}, [&c, choose] { (c.*choose)(); });
        label(panel, std::string(choice.name) + "Detail", choice.detail, {0, y - 100}, {840, 50}, 34, colours::softText);
        y -= 240;
    }
    button(panel, "NewGameBackButton", "Back", {0, -470}, {400, 110}, [&c] { c.back(); }, colours::secondaryButton);
    panel.setActive(false);
    return panel;
}

// [Local setup]

engine::TextInput& nameField(Node& parent, const std::string& name, const std::string& caption,
                             const std::string& placeholder, Vec2 at) {
    Node& node = rectangle(parent, name, at, {760, 110}, field, -0.02f);
    node.addComponent<engine::BoxCollider2D>();
    auto& input = node.addComponent<engine::TextInput>();
    input.placeholder = placeholder;
    input.characterLimit = 20;
    // Gives the field's text its size and colour.
    auto& look = fitted(node.addComponent<TextLabel>("", 52), 32);
    look.color = colours::darkText;
    look.align = engine::TextAlign::left;
    // The caption is the field's child, so it hides with the field.
    auto& title = label(node, "Caption", caption, {0, 90}, {760, 50}, 40, colours::button);
    title.align = engine::TextAlign::left;
    title.bold = true;
    return input;
}

engine::Toggle& difficultyToggle(Node& group, engine::ToggleGroup& choice, const std::string& name,
                                 const std::string& caption, float x, float y = -40, float width = 210) {
    Node& node = place(group, name, {x, y}, {width, 100}, -0.02f);
    node.addComponent<engine::BoxCollider2D>();
    auto& toggle = node.addComponent<engine::Toggle>();
    toggle.group = &choice;
    // The round mark is drawn at the left of the toggle, 64 units in; the caption follows it.
    auto& text = label(node, "Label", caption, {34, 0}, {width - 72, 100}, 38);
    text.align = engine::TextAlign::left;
    return toggle;
}

Node& buildGameSetup(Node& canvas) {
    Node& panel = rectangle(canvas, "GameSetupMenu", {0, 0}, {900, 1240}, colours::solidPanel, 0);
    // Built hidden: the setup prepares the offline room each time it is shown, and must not at start.
    panel.setActive(false);
    auto& setup = panel.addComponent<menus::GameSetup>();
    setup.gameSetupMenu = &panel;
    label(panel, "Title", "Game Setup", {0, 520}, {800, 90}, 72).bold = true;

    setup.player1Input = &nameField(panel, "Player1Input", "Player 1", "Your name", {0, 290});
    setup.player1Input->onValueChanged = [&setup](const std::string&) { setup.updatePlayer1Name(); };
    setup.player2Input = &nameField(panel, "Player2Input", "Player 2", "Player 2's name", {0, 60});
    setup.player2Input->onValueChanged = [&setup](const std::string&) { setup.updatePlayer2Name(); };

    // Shown instead of the second name in a game against the computer, in the same place.
    Node& group = place(panel, "computerDifficulty", {0, 90}, {760, 200});
    auto& choice = group.addComponent<engine::ToggleGroup>();
    auto& caption = label(group, "Caption", "Computer difficulty", {0, 60}, {760, 50}, 40, colours::button);
    caption.align = engine::TextAlign::left;
    caption.bold = true;
    setup.computerDifficulty = &group;
    setup.easyToggle = &difficultyToggle(group, choice, "EasyToggle", "Easy", -315);
    setup.normalToggle = &difficultyToggle(group, choice, "NormalToggle", "Normal", -105);
    setup.hardToggle = &difficultyToggle(group, choice, "HardToggle", "Hard", 105);
    setup.expertToggle = &difficultyToggle(group, choice, "ExpertToggle", "Expert", 315);
    setup.easyToggle->onValueChanged = [&setup](engine::Toggle& t) { setup.setEasy(t); };
    setup.normalToggle->onValueChanged = [&setup](engine::Toggle& t) { setup.setNormal(t); };
    setup.hardToggle->onValueChanged = [&setup](engine::Toggle& t) { setup.setHard(t); };
    setup.expertToggle->onValueChanged = [&setup](engine::Toggle& t) { setup.setExpert(t); };

    // The expert's strength, under the levels and in their group, so it hides with them.
    Node& strength = place(group, "ExpertStrength", {0, -150}, {760, 100});
    auto& strengthChoice = strength.addComponent<engine::ToggleGroup>();
    auto& strengthCaption = label(strength, "Caption", "Strength", {-290, 0}, {180, 100}, 36, colours::button);
    strengthCaption.align = engine::TextAlign::left;
    for (std::int32_t step = 1; step <= 5; ++step) {
        engine::Toggle& toggle = difficultyToggle(strength, strengthChoice, "Strength" + std::to_string(step) + "Toggle",
                                                  std::to_string(step), -130.0f + 105.0f * static_cast<float>(step - 1),
                                                  0, 100);
        setup.expertStrengthToggles[static_cast<std::size_t>(step - 1)] = &toggle;
        toggle.onValueChanged = [&setup, step](engine::Toggle& t) { setup.setExpertStrength(t, step); };
    }
    setup.expertStrengthGroup = &strength;

    button(panel, "StartGameButton", "Play", {0, -220}, {600, 130}, [&setup] { setup.Play(); });
    button(panel, "SetupBackButton", "Back", {0, -420}, {400, 110}, [&setup] { setup.back(); }, colours::secondaryButton);
    return panel;
}

// [Online lobby]
//
// One panel for every view of the lobby; the Launcher shows and hides its parts. The status line sits at
// the top, where both the progress and the game code are read; below it the instruction and the way to
// pass the code on (Share on a phone, Copy on a computer, in the same place: only one of them is ever
// offered); the name, the code field and the buttons of the view below that.
Node& buildOnlineLobby(Node& canvas, Node& mainMenu, Node& newGameMenu) {
    Node& panel = rectangle(canvas, "OnlineLobby", {0, 0}, {900, 1300}, colours::solidPanel, 0);
    // Built hidden: the lobby connects each time it is shown, and must not at start.
    panel.setActive(false);
    auto& lobby = panel.addComponent<menus::Launcher>();
    lobby.gameSetupMenuOnline = &panel;
    lobby.mainMenu = &mainMenu;
    lobby.newGameMenu = &newGameMenu;
    label(panel, "Title", "Online Play", {0, 540}, {800, 90}, 72).bold = true;

    // Three lines: a failure's text and, after it, what went wrong.
    lobby.status = &label(panel, "LobbyStatus", "", {0, 390}, {820, 140}, 40).node();
    lobby.instruction = &label(panel, "LobbyInstruction", "", {0, 270}, {820, 80}, 36, colours::softText).node();
    lobby.shareButton = &button(panel, "ShareButton", "Share", {0, 160}, {360, 100}, [] {}, colours::secondaryButton);
    auto& share = lobby.shareButton->node().addComponent<menus::ShareCodeScript>();
    lobby.shareButton->onClick = [&share] { share.OnButtonPress(); };
    lobby.copyButton = &button(panel, "CopyButton", "Copy", {0, 160}, {360, 100}, [] {}, colours::secondaryButton);
    auto& copy = lobby.copyButton->node().addComponent<menus::CopyGameCode>();
    lobby.copyButton->onClick = [&copy] { copy.OnButtonPress(); };

    lobby.player1Input = &nameField(panel, "OnlinePlayerInput", "Your name", "Your name", {0, 200});
    lobby.player1Input->onValueChanged = [&lobby](const std::string&) { lobby.updatePlayer1Name(); };
    lobby.createRoomButton = &button(panel, "CreateRoomButton", "Create Game", {0, 0}, {600, 130}, [&lobby] { lobby.createRoom(); });
    lobby.joinRoomButton = &button(panel, "JoinRoomButton", "Join Game", {0, -160}, {600, 130}, [&lobby] { lobby.joinRoom(); });

    lobby.joinGameInput = &nameField(panel, "JoinGameInput", "Game ID", "ABCD", {0, 120});
    lobby.joinGameInput->characterLimit = 8;
    lobby.joinGameInput->onValueChanged = [&lobby](const std::string&) { lobby.updateJoinRoomName(); };
    lobby.readyButton = &button(panel, "ReadyButton", "Join", {0, -60}, {600, 130}, [&lobby] { lobby.ready(); });

    button(panel, "LobbyBackButton", "Back", {0, -520}, {400, 110}, [&lobby] { lobby.back(); }, colours::secondaryButton);
    return panel;
}

// [Wide windows] Each panel at the scale that fits it into the height of a design area on its side (every
// panel is narrower than that area is tall), centred; the falling cards across the whole width.
void addWideMenus(Node& root, Node& canvas) {
    auto& layout = root.createChild("MenuLayout").addComponent<WideLayout>();
    layout.root = canvas.getComponent<table::UiRoot>();
    // What of `node` is drawn runs from `top` to `bottom` in its own units.
    const auto fit = [&layout](Node* node, float top, float bottom) {
        if (node == nullptr) return;
        const float scale = std::min(1.0f, (wide::height - 2 * wide::edge) / (top - bottom));
        layout.spots.push_back({node, {0, -(top + bottom) / 2 * scale}, {}, scale, nullptr, nullptr, {}});
    };
    const auto halves = [&fit](Node* node) {
        if (node != nullptr) fit(node, node->size().y / 2, -node->size().y / 2);
    };
    fit(canvas.findChild("MainMenuPanel"), 640, -805);  // from the title's top to the settings' bottom
    for (const char* panel : {"NewGameMenu", "GameSetupMenu", "OnlineLobby"}) halves(canvas.findChild(panel));
    for (const char* overlay : {"HowToPlayScreen", "StatsScreen", "StatsResetConfirmPanel"})
        if (Node* screen = canvas.findChild(overlay)) halves(screen->findChild("Box"));
    addWideMatches(layout, canvas);

    Node* falling = canvas.findChild("FallingCards");
    if (falling == nullptr) return;
    layout.spots.push_back({falling, {-wide::width / 2, -wide::height / 2}, Vec2{wide::width, wide::height}, {}, nullptr,
                            nullptr, {}});
    if (Node* spawner = falling->findChild("FallingCardSpawner"))
        layout.spots.push_back({spawner, {wide::width / 2, (wide::height + 120) / 2}, {}, {}, nullptr, nullptr, {}});
}

}  // namespace

void buildMenuScreen(engine::App& app, Node& root) {
    root.createChild("Main View").addComponent<engine::MainView>();
    Node& canvas = root.createChild("Canvas");
    canvas.setSize({1080, 1920});
    canvas.setLocalScale({worldPerUiUnit, worldPerUiUnit, 1});
    canvas.addComponent<table::UiRoot>();
    rectangle(canvas, "Felt", {0, 0}, {1080, 1920}, colours::felt, 5).addComponent<table::FitToParent>();
    buildFallingCards(app, canvas);

    auto& menu = root.createChild("MainMenuController").addComponent<menus::MainMenuController>();
    auto& chooser = root.createChild("NewGameController").addComponent<menus::NewGameController>();

    MatchesBrowser& matches = buildMatches(app, root, canvas);
    Node& mainMenu = buildMainMenu(canvas, menu, matches);
    matches.mainMenu = &mainMenu;
    buildSettings(mainMenu, root.createChild("SettingsController").addComponent<menus::SettingsController>());
    Node& newGameMenu = buildNewGameMenu(canvas, chooser);
    Node& gameSetupMenu = buildGameSetup(canvas);
    Node& lobby = buildOnlineLobby(canvas, mainMenu, newGameMenu);
    buildHowToPlay(canvas, menu);
    buildStatistics(canvas, menu);

    menu.mainMenu = &mainMenu;
    menu.newGameMenu = &newGameMenu;
    menu.gameSetupMenu = &gameSetupMenu;
    chooser.mainMenu = &mainMenu;
    chooser.newGameMenu = &newGameMenu;
    chooser.gameSetupMenu = &gameSetupMenu;
    chooser.gameSetupMenuOnline = &lobby;
    auto& setup = *gameSetupMenu.getComponent<menus::GameSetup>();
    setup.mainMenu = &mainMenu;
    setup.newGameMenu = &newGameMenu;
    addWideMenus(root, canvas);
}

}  // namespace screens
