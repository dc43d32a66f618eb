// The widest names the setup takes (twenty capital Ws) on the game screen, in both local modes: every
// label that shows one keeps it on one line inside its own width, in type no smaller than the least that
// reads well, and a shortened name keeps the words after it.

#include <gtest/gtest.h>

#include <functional>

#include "ScreenDriver.h"
#include "engine/Node.h"
#include "engine/TextFit.h"
#include "engine/TextLabel.h"
#include "match/Game.h"
#include "screens/Widgets.h"

namespace {

using test::ScreenDriver;

const std::string widest(20, 'W');

void forEachLabel(engine::Node& node, const std::function<void(engine::TextLabel&)>& visit) {
    if (!node.activeInHierarchy()) return;
    if (auto* label = node.getComponent<engine::TextLabel>()) visit(*label);
    for (std::size_t i = 0; i < node.childCount(); ++i) forEachLabel(node.child(i), visit);
}

// The labels shown now whose text holds the name, by node name, each checked as it would be drawn.
std::vector<std::string> checkNamedLabels(ScreenDriver& device, const std::string& when) {
    std::vector<std::string> seen;
    forEachLabel(device.app().root(), [&](engine::TextLabel& label) {
        if (label.text.find(widest) == std::string::npos) return;
        const std::string where = when + ", " + label.node().name() + ": ";
        seen.push_back(label.node().name());
        const engine::FittedLine shown = engine::shownLine(device.app(), label);
        EXPECT_GE(shown.size, screens::smallestNameSize) << where << "drawn too small to read";
        EXPECT_LE(device.app().backend().textWidth(shown.text, shown.size, label.bold), label.node().size().x)
            << where << "\"" << shown.text << "\" is wider than its place";
        const std::string after = label.text.substr(label.text.find(widest) + widest.size());
        EXPECT_TRUE(shown.text.ends_with(after)) << where << "\"" << shown.text << "\" lost \"" << after << "\"";
    });
    return seen;
}

TEST(LongNames, EveryLabelThatShowsAWideNameKeepsItInsideItsPlace) {
    struct Mode {
        const char* choice;
        std::string player2;
        std::vector<std::string> duringPlay;  // with player 1, then player 2, to move
        std::vector<std::string> atGameOver;
    };
    const std::vector<Mode> modes{
        {"TwoPlayersButton", widest, {"Player1Name", "Player2Name", "Player2TurnCue", "Player1TurnCue"},
         {"Player1Name", "Player2Name", "Player1Text", "Player2Text", "WinnerText"}},
        {"SinglePlayerButton", "", {"Player1Name"}, {"Player1Name", "Player1Text", "WinnerText"}},
    };
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.choice);
        ScreenDriver device;
        device.startLocalGameFromMenus(mode.choice, widest, mode.player2);
        match::Game& game = device.game();
        std::vector<std::string> seen;
        for (const int player : {1, 2}) {
            game.currentPlayer = player;
            device.frame();
            for (const std::string& name : checkNamedLabels(device, "player " + std::to_string(player) + " to move"))
                if (std::find(seen.begin(), seen.end(), name) == seen.end()) seen.push_back(name);
        }
        std::sort(seen.begin(), seen.end());
        std::vector<std::string> expected = mode.duringPlay;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(seen, expected);

        // The last round ends 125 to 118: player 1 wins. No one is to move between rounds.
        game.currentPlayer = 0;
        game.player1Score->text = "125";
        game.player2Score->text = "118";
        game.scoringSummary->setActive(true);
        device.frame();
        EXPECT_EQ(device.text("WinnerText"), widest + " wins!");
        seen = checkNamedLabels(device, "game over");
        std::sort(seen.begin(), seen.end());
        expected = mode.atGameOver;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(seen, expected);
    }
}

}  // namespace
