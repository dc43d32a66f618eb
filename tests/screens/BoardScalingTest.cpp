#include <gtest/gtest.h>

#include <functional>

#include "ScreenDriver.h"
#include "engine/App.h"
#include "match/Game.h"
#include "screens/GameScreen.h"
#include "table/ScaleGameBoard.h"
#include "table/UiRoot.h"
#include "tests/support/QuietDevice.h"

namespace {

using test::ScreenDriver;

// [Scaling] The height decides a board that must shrink; the width limits a board that may grow.
TEST(BoardScaling, FitsTheBoardIntoTheRootAreaLessItsMargins) {
    struct Case {
        engine::Vec2 root;
        engine::Vec2 board;
        float scale;
    };
    const Case cases[] = {
        {{1080, 1920}, {1000, 1000}, 1.04f},  // r = 1.64, limited by q = 1.04
        {{1080, 1200}, {1000, 1000}, 0.92f},  // shrinks by the height alone
        {{800, 2000}, {1000, 1000}, 0.76f},   // r = 1.72, q = 0.76
        {{500, 1280}, {1000, 1000}, 1.0f},    // r = 1 exactly: the narrow width is not consulted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.root.x) + " x " + std::to_string(c.root.y));
        engine::App app(test::quietOptions());
        app.registerScreen("AdPermScene", [&c](engine::App&, engine::Node& root) {
            engine::Node& canvas = root.createChild("Canvas");
            canvas.setSize(c.root);
            canvas.addComponent<table::UiRoot>();
            engine::Node& board = canvas.createChild("GameBoard");
            board.setSize(c.board);
            board.addComponent<table::ScaleGameBoard>();
        });
        app.loadScreen("AdPermScene");
        app.step(0.016);
        const engine::Node& board = *app.findNode("GameBoard");
        EXPECT_NEAR(board.localScale().x, c.scale, 1e-5);
        EXPECT_NEAR(board.localScale().y, c.scale, 1e-5);
        EXPECT_EQ(board.localScale().z, 1);
        EXPECT_EQ(board.size().x, c.board.x) << "the design size stays";
        const auto* scaler = board.getComponent<table::ScaleGameBoard>();
        EXPECT_EQ(scaler->screenWidth, c.root.x);
        EXPECT_EQ(scaler->screenHeight, c.root.y);
    }
}

TEST(BoardScaling, LogsTheSizesBeforeAndAfter) {
    engine::App app(test::quietOptions());
    app.registerScreen("AdPermScene", [](engine::App&, engine::Node& root) {
        engine::Node& canvas = root.createChild("Canvas");
        canvas.setSize({1080, 1200});
        canvas.addComponent<table::UiRoot>();
        engine::Node& board = canvas.createChild("GameBoard");
        board.setSize({1000, 1000});
        board.addComponent<table::ScaleGameBoard>();
    });
    app.loadScreen("AdPermScene");
    app.step(0.016);
    EXPECT_EQ(app.log().lines(), (std::vector<std::string>{"Screen Height: 1200", "Screen Width: 1080",
                                                           "Board Height: 1000", "Board Width: 1000",
                                                           "Board Height: 920", "Board Width: 920"}));
}

// [Layout] On the game screen the board fills the width; everything around it stays clear of it, and a
// card in a stack is the size of a card on the board.
TEST(BoardScaling, TheGameScreenLaysOutAroundTheScaledBoard) {
    ScreenDriver device;
    device.startLocalGameFromMenus("TwoPlayersButton", "Ada", "Bea");
    const engine::Node& board = device.shown("GameBoard");
    EXPECT_NEAR(board.localScale().x, screens::board::expectedScale, 1e-5);
    const auto boardRect = device.uiRect(board);
    EXPECT_NEAR(boardRect.right - boardRect.left, 1040, 0.01);
    EXPECT_TRUE(boardRect.inside(ScreenDriver::designArea));

    const match::Game& game = device.game();
    const engine::Node& starter = *game.cardOnCell(12);
    const engine::Node& stackCard = *game.player1CardList.back();
    EXPECT_NEAR(stackCard.worldScale().x, starter.worldScale().x, 1e-7);
    EXPECT_NEAR(stackCard.worldScale().y, starter.worldScale().y, 1e-7);

    std::vector<std::string> around{"Player1Stack",   "Player2Stack",   "Player1Name",   "Player2Name",
                                    "Player1Score",   "Player2Score",   "Player1Dealer", "Player2Dealer",
                                    "Player1TurnCue", "Player2TurnCue", "ConfirmBtn",    "UndoBtn",
                                    "MenuButton"};
    std::vector<ScreenDriver::Rect> rects;
    for (const std::string& name : around) {
        engine::Node* node = device.app().findNode(name, true);
        ASSERT_NE(node, nullptr) << name;
        rects.push_back(device.uiRect(*node));
        EXPECT_TRUE(rects.back().inside(ScreenDriver::designArea)) << name;
        EXPECT_FALSE(rects.back().overlaps(boardRect)) << name;
    }
    for (std::size_t i = 0; i < rects.size(); ++i)
        for (std::size_t j = i + 1; j < rects.size(); ++j)
            EXPECT_FALSE(rects[i].overlaps(rects[j])) << around[i] << " and " << around[j];

    // The hand labels lie beside the grid, inside the board; the round summary's boxes leave the grid and
    // the labels in sight.
    const engine::Node* summary = device.app().findNode("ScoringSummary", true);
    const auto grid = device.uiRect(*device.app().findNode("BoardFelt", true));
    std::vector<ScreenDriver::Rect> boxes;
    for (const char* box : {"Scores", "Result"}) {
        boxes.push_back(device.uiRect(*summary->findDescendant(box)));
        EXPECT_FALSE(boxes.back().overlaps(grid)) << box;
        EXPECT_TRUE(boxes.back().inside(ScreenDriver::designArea)) << box;
        EXPECT_FALSE(boxes.back().overlaps(device.uiRect(*device.app().findNode("MenuButton", true)))) << box;
    }
    for (const char* name : {"Row0", "Row2", "Row4", "Column0", "Column4", "Crib"}) {
        const auto label = device.uiRect(*device.app().findNode(name, true));
        EXPECT_TRUE(label.inside(boardRect)) << name;
        EXPECT_FALSE(label.overlaps(grid)) << name;
        for (const auto& box : boxes) EXPECT_FALSE(label.overlaps(box)) << name;
    }
}

// [Layout] The band at the top is the banner's: nothing of the table lies in it, whoever is to move. The
// grid stands in the middle of the screen, and the confirm control keeps clear of the screen's edges.
TEST(BoardScaling, TheBannersBandStaysClearAndTheGridIsCentred) {
    ScreenDriver device;
    device.startLocalGameFromMenus("TwoPlayersButton", "Ada", "Bea");
    constexpr ScreenDriver::Rect banner{-screens::board::bannerHalfWidth, screens::board::bannerBottom,
                                        screens::board::bannerHalfWidth, 960};
    constexpr float edge = 30;
    constexpr ScreenDriver::Rect clearOfTheEdges{-540 + edge, -960 + edge, 540 - edge, 960 - edge};

    const auto grid = device.uiRect(*device.app().findNode("BoardFelt", true));
    EXPECT_NEAR((grid.left + grid.right) / 2, 0, 0.5f);

    // Every element of the table, shown or not; only what covers the whole screen may reach under the banner.
    const std::function<void(const engine::Node&)> check = [&](const engine::Node& node) {
        const engine::Vec2 size = node.size();
        if (size.x >= 1080 && size.y >= 1920) return;
        if (size.x > 0 && size.y > 0) {
            EXPECT_FALSE(device.uiRect(node).overlaps(banner)) << node.name();
        }
        for (std::size_t i = 0; i < node.childCount(); ++i) check(node.child(i));
    };
    match::Game& game = device.game();
    for (int turn = 0; turn < 2; ++turn) {
        SCOPED_TRACE("player " + std::to_string(game.currentPlayer) + " to move");
        for (int cell = 0; cell < 25; ++cell)
            if (game.cardOnCell(cell) == nullptr) {
                device.tap("Space" + std::to_string(cell));
                break;
            }
        ASSERT_TRUE(device.isShown("ConfirmBtn"));
        check(*device.app().findNode("Canvas", true));
        for (const char* control : {"ConfirmBtn", "UndoBtn"}) {
            const auto rect = device.uiRect(device.shown(control));
            EXPECT_TRUE(rect.inside(clearOfTheEdges)) << control;
            EXPECT_FALSE(rect.overlaps(device.uiRect(device.shown("GameBoard")))) << control;
        }
        device.tap("ConfirmBtn");
    }
}

}  // namespace
