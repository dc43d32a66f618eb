// The game screen and the menu screen in a wide window: the design area on its side (1920 x 1080). The
// board beside the players' bands, nothing of the table over anything else or under the banner, type that
// stays readable; and a window turned back to tall shows exactly the layout it was built with, the match
// going on through both turns.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "ScreenDriver.h"
#include "engine/TextLabel.h"
#include "match/Game.h"
#include "screens/GameScreen.h"
#include "screens/WideTable.h"

namespace {

using test::ScreenDriver;

constexpr engine::Vec2 upright{1080, 1920};
constexpr engine::Vec2 wideArea{1920, 1080};
// The smallest type of the table in a wide window, in UI units: 12 pixels at 960 x 540, a design pixel being
// half a window pixel there.
constexpr float leastType = 24;

// Where each element of the table lies, in UI units, and its scale: all that a turn of the window may change.
struct Placed {
    ScreenDriver::Rect rect;
    engine::Vec3 scale;
    float fontSize;
};

std::map<std::string, Placed> placesOf(ScreenDriver& device) {
    std::map<std::string, Placed> places;
    const std::function<void(const engine::Node&, const std::string&)> walk = [&](const engine::Node& node,
                                                                                const std::string& path) {
        const std::string name = path + "/" + node.name();
        const auto* text = node.getComponent<engine::TextLabel>();
        places[name] = {device.uiRect(node), node.worldScale(), text != nullptr ? text->fontSize : 0};
        for (std::size_t i = 0; i < node.childCount(); ++i) walk(node.child(i), name);
    };
    walk(*device.app().findNode("Canvas", true), "");
    return places;
}

void expectSamePlaces(const std::map<std::string, Placed>& seen, const std::map<std::string, Placed>& built) {
    ASSERT_EQ(seen.size(), built.size());
    for (const auto& [name, was] : built) {
        const auto found = seen.find(name);
        ASSERT_NE(found, seen.end()) << name;
        const Placed& now = found->second;
        EXPECT_EQ(now.rect.left, was.rect.left) << name;
        EXPECT_EQ(now.rect.bottom, was.rect.bottom) << name;
        EXPECT_EQ(now.rect.right, was.rect.right) << name;
        EXPECT_EQ(now.rect.top, was.rect.top) << name;
        EXPECT_EQ(now.scale, was.scale) << name;
        EXPECT_EQ(now.fontSize, was.fontSize) << name;
    }
}

// Every node of the table (cards, panels and all) with its place, whether shown or not.
std::map<std::string, Placed> tablePlaces(std::uint64_t seed, std::optional<engine::Vec2> turnedFirst) {
    ScreenDriver device(seed);
    device.startLocalGameFromMenus("SinglePlayerButton", "Ada");
    if (turnedFirst) {
        device.turnWindow(*turnedFirst);
        device.turnWindow(upright);
    }
    return placesOf(device);
}

// [Upright] A tall window shows the layout the screen is built with, and after a turn to wide and back
// exactly that again: every node at the same place, scale and type size. Figures of the upright layout as
// it has always been pin the main elements.
TEST(WideLayout, ATallWindowKeepsTheUprightLayoutThroughATurnAndBack) {
    const auto built = tablePlaces(3, std::nullopt);
    SCOPED_TRACE("after a turn to wide and back");
    expectSamePlaces(tablePlaces(3, wideArea), built);

    const auto at = [&](const std::string& path) { return built.at("/Canvas/" + path).rect; };
    EXPECT_NEAR(at("GameBoard").right - at("GameBoard").left, 1040, 0.01);
    EXPECT_NEAR(at("GameBoard").top, screens::board::top, 0.01);
    struct Known {
        const char* path;
        float left, bottom;
    };
    for (const Known& known : {Known{"Player1Stack", -516.5f, -940.27f}, Known{"Player2Stack", 343.5f, 570.34f},
                               Known{"Player1Name", -250, -758.22f}, Known{"Player2Name", -95, 742},
                               Known{"MenuButton", -525, 730}}) {
        EXPECT_NEAR(at(known.path).left, known.left, 0.1) << known.path;
        EXPECT_NEAR(at(known.path).bottom, known.bottom, 0.1) << known.path;
    }
}

// A device whose window is wide from the start, turned tall, lays out as one that was always tall.
TEST(WideLayout, AScreenThatStartsWideTurnsToTheSameUprightLayout) {
    ScreenDriver wideFirst(3);
    wideFirst.turnWindow(wideArea);
    wideFirst.startLocalGameFromMenus("SinglePlayerButton", "Ada");
    EXPECT_EQ(wideFirst.uiRect(wideFirst.shown("GameBoard")).left, -screens::wide::width / 2 + screens::wide::edge);
    wideFirst.turnWindow(upright);
    expectSamePlaces(placesOf(wideFirst), tablePlaces(3, std::nullopt));
}

// The table's elements beside the board, whoever is to move.
const std::vector<std::string> besideTheBoard{"Player1Stack",   "Player2Stack",   "Player1Name",   "Player2Name",
                                              "Player1Score",   "Player2Score",   "Player1Dealer", "Player2Dealer",
                                              "Player1TurnCue", "Player2TurnCue", "ConfirmBtn",    "UndoBtn",
                                              "MenuButton",     "HintText"};

// [Wide] The board takes the height under the banner's band at the left; the bands, the controls and the
// hint's line lie at its right, inside the screen, over nothing else and clear of the banner's band, for
// either player to move; every text is at least the readable size.
TEST(WideLayout, AWideWindowPutsTheBoardBesideThePlayersBands) {
    ScreenDriver device;
    device.startLocalGameFromMenus("TwoPlayersButton", "Ada", "Bea");
    device.turnWindow(wideArea);
    const ScreenDriver::Rect area = device.area();
    const ScreenDriver::Rect banner{-screens::wide::bannerHalfWidth, screens::wide::bannerBottom,
                                    screens::wide::bannerHalfWidth, screens::wide::height / 2};
    const auto boardRect = device.uiRect(device.shown("GameBoard"));
    EXPECT_TRUE(boardRect.inside(area));
    EXPECT_FALSE(boardRect.overlaps(banner));
    EXPECT_GE(boardRect.top - boardRect.bottom, 900) << "the board is as tall as the room under the banner";
    EXPECT_LT(boardRect.right, 0) << "at the left";

    match::Game& game = device.game();
    for (int turn = 0; turn < 2; ++turn) {
        SCOPED_TRACE("player " + std::to_string(game.currentPlayer) + " to move");
        for (int cell = 0; cell < 25; ++cell)
            if (game.cardOnCell(cell) == nullptr) {
                device.tap("Space" + std::to_string(cell));
                break;
            }
        ASSERT_TRUE(device.isShown("ConfirmBtn"));
        std::vector<ScreenDriver::Rect> rects;
        for (const std::string& name : besideTheBoard) {
            const engine::Node* node = device.app().findNode(name, true);
            ASSERT_NE(node, nullptr) << name;
            rects.push_back(device.uiRect(*node));
            EXPECT_TRUE(rects.back().inside(area)) << name;
            EXPECT_FALSE(rects.back().overlaps(boardRect)) << name;
            EXPECT_FALSE(rects.back().overlaps(banner)) << name;
        }
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j)
                EXPECT_FALSE(rects[i].overlaps(rects[j])) << besideTheBoard[i] << " and " << besideTheBoard[j];
        device.tap("ConfirmBtn");
    }

    // The summaries open beside the board, inside the screen and clear of the banner.
    for (const char* panel : {"Scores", "Result", "NextRoundBtn", "HandSummary"}) {
        const engine::Node* node = device.app().findNode(panel, true);
        ASSERT_NE(node, nullptr) << panel;
        const auto rect = device.uiRect(*node);
        EXPECT_TRUE(rect.inside(area)) << panel;
        EXPECT_FALSE(rect.overlaps(boardRect)) << panel;
        EXPECT_FALSE(rect.overlaps(banner)) << panel;
    }

    const float perUnit = device.app().findNode("Canvas", true)->worldScale().y;
    const std::function<void(const engine::Node&)> readable = [&](const engine::Node& node) {
        if (const auto* text = node.getComponent<engine::TextLabel>(); text != nullptr && !text->text.empty()) {
            EXPECT_GE(text->fontSize * node.worldScale().y / perUnit, leastType) << node.name() << ": " << text->text;
        }
        for (std::size_t i = 0; i < node.childCount(); ++i) readable(node.child(i));
    };
    readable(*device.app().findNode("Canvas", true));
}

// [Turning] The window turned in the middle of a match, and back: the cards stay where they were played,
// the turn and the scores stay, and taps place and confirm cards in either layout.
TEST(WideLayout, TurningTheWindowMidMatchKeepsTheMatchAndItsInput) {
    ScreenDriver device;
    device.startLocalGameFromMenus("TwoPlayersButton", "Ada", "Bea");
    match::Game& game = device.game();
    const auto playFirstEmpty = [&] {
        int cell = 0;
        while (game.cardOnCell(cell) != nullptr) ++cell;
        const std::int32_t mover = game.currentPlayer;
        device.tap("Space" + std::to_string(cell));
        ASSERT_TRUE(device.isShown("ConfirmBtn"));
        device.tap("ConfirmBtn");
        ASSERT_NE(game.cardOnCell(cell), nullptr);
        EXPECT_NE(game.currentPlayer, mover);
    };
    const auto cardsInCells = [&] {
        int cards = 0;
        for (int cell = 0; cell < 25; ++cell) {
            const engine::Node* card = game.cardOnCell(cell);
            if (card == nullptr) continue;
            ++cards;
            const auto cellRect = device.uiRect(*game.boardSpaces[static_cast<std::size_t>(cell)]);
            const auto cardRect = device.uiRect(*card);
            EXPECT_NEAR((cardRect.left + cardRect.right) / 2, (cellRect.left + cellRect.right) / 2, 0.5) << cell;
        }
        return cards;
    };
    playFirstEmpty();
    device.turnWindow(wideArea);
    EXPECT_EQ(cardsInCells(), 2);
    playFirstEmpty();
    playFirstEmpty();
    device.turnWindow(upright);
    EXPECT_EQ(cardsInCells(), 4);
    playFirstEmpty();
    EXPECT_EQ(cardsInCells(), 5);
    EXPECT_EQ(game.player1CardList.size() + game.player2CardList.size(), 20u);
}

// The window turned while the computer's card is on its way: the card follows its cell to the new place
// and is seated and confirmed there.
TEST(WideLayout, ACardOnItsWayFollowsItsCellThroughATurn) {
    for (const engine::Vec2 turnTo : {wideArea, upright}) {
        ScreenDriver device(5);
        if (turnTo.x < turnTo.y) device.turnWindow(wideArea);
        device.startLocalGameFromMenus("SinglePlayerButton", "Ada");
        match::Game& game = device.game();
        device.app().stepUntil([&] { return game.currentPlayer == 1 && !game.cardInMotion(); });
        int cell = 0;
        while (game.cardOnCell(cell) != nullptr) ++cell;
        device.tap("Space" + std::to_string(cell));
        device.tap("ConfirmBtn");
        ASSERT_TRUE(game.cardInMotion()) << "the computer's card should be on its way";
        engine::Node* moving = game.player2CardList.back();
        const std::size_t stackBefore = game.player2CardList.size();
        device.app().setScreenSize(turnTo);
        ASSERT_TRUE(device.app().stepUntil([&] { return !game.cardInMotion(); }));
        device.frame();
        const auto landed = game.cellNumberOf(moving->parent());
        ASSERT_TRUE(landed.has_value()) << "the card did not come to rest on a cell";
        EXPECT_EQ(game.cardOnCell(*landed), moving);
        const auto cellRect = device.uiRect(*game.boardSpaces[static_cast<std::size_t>(*landed)]);
        const auto cardRect = device.uiRect(*moving);
        EXPECT_NEAR((cardRect.left + cardRect.right) / 2, (cellRect.left + cellRect.right) / 2, 0.5);
        EXPECT_EQ(game.currentPlayer, 1);
        EXPECT_EQ(game.player2CardList.size(), stackBefore - 1);
    }
}

// [Menus] In a wide window each menu panel fits the screen's height, and the way into a game still works.
TEST(WideLayout, TheMenusFitAWideWindow) {
    ScreenDriver device;
    device.turnWindow(wideArea);
    const ScreenDriver::Rect area = device.area();
    for (const char* panel : {"MainMenuPanel/Box", "MainMenuPanel/Title", "SettingsBox", "NewGameMenu", "GameSetupMenu",
                              "OnlineLobby", "HowToPlayScreen/Box", "StatsScreen/Box"}) {
        const std::string name = panel;
        const std::size_t slash = name.find('/');
        const engine::Node* node = device.app().findNode(name.substr(0, slash), true);
        if (slash != std::string::npos) node = node->findDescendant(name.substr(slash + 1));
        ASSERT_NE(node, nullptr) << panel;
        EXPECT_TRUE(device.uiRect(*node).inside(area)) << panel;
    }
    device.startLocalGameFromMenus("SinglePlayerButton", "Ada");
    EXPECT_TRUE(device.isShown("GameBoard"));
    EXPECT_TRUE(device.uiRect(device.shown("GameBoard")).inside(area));
}

}  // namespace
