/*
 * Checks how the stored number of players and difficulty reach a match: the computer flags, player
 * 2's name, the first analytics line, the log and the statistics. The online test repeats one
 * scenario for each stored value and both roles, with a RecordingConnection in place of a server.
 * The local test runs once per AbsentCase, from the start of the game to the recorded result. In
 * both, the options must be filled in before the TableDriver is built from them.
 */
#include <gtest/gtest.h>

#include "DealByHand.h"
#include "RecordingConnection.h"
#include "TableDriver.h"
#include "match/EventHandler.h"
#include "menus/PreferenceKeys.h"
#include "screens/ScreenNames.h"
#include "services/Analytics.h"

namespace {

using match::EventHandler;
using test::TableDriver;
namespace keys = menus::prefs;

// The cast to a reference throws std::bad_cast if the app uses another analytics service. With
// nothing logged the result is an empty string, so the caller's check fails instead of front()
// being called on an empty vector.
std::string firstAnalyticsLine(TableDriver& table) {
    const auto& lines = dynamic_cast<services::JsonLinesAnalytics&>(services::analytics(table.app())).lines();
    return lines.empty() ? "" : lines.front();
}

// [Players] Whatever "numPlayers" holds, an online game has no computer player on either device: on the
// guest, with the host dealing so that player 2 is to move, no card moves by itself.
TEST(Players, AnOnlineGameNeverHasAComputerPlayer) {
    for (const std::optional<int> stored : {std::optional<int>{}, std::optional<int>{0}, std::optional<int>{1},
                                            std::optional<int>{2}, std::optional<int>{3}}) {
        for (const bool hosts : {true, false}) {
            const std::string what = (hosts ? "host, numPlayers " : "guest, numPlayers ") +
                                     (stored ? std::to_string(*stored) : std::string("absent"));
            test::TableOptions options;
            options.numPlayers = stored;
            TableDriver table(options);
            net::Multiplayer& room = net::multiplayer(table.app());
            // The room is joined before the game screen loads, so the match starts as an online
            // one. The room takes ownership of the connection; link only refers to it.
            test::RecordingConnection& link = test::joinOnlineRoom(room, hosts);
            table.app().loadScreen(screens::gameScreen);
            table.frame();
            match::Game& game = table.game();
            EXPECT_FALSE(game.player2Computer) << what;
            EXPECT_FALSE(game.player1Computer) << what;
            EXPECT_EQ(game.computerPlayer, nullptr) << what;
            EXPECT_NE(table.text("Player2Name"), "Computer") << what;
            EXPECT_NE(firstAnalyticsLine(table).find(R"("online":true)"), std::string::npos) << what;
            if (hosts) continue;

            // The test plays the host here: the last argument, 1, is the sending member's number.
            // The round and the dealer are announced before the deck, and with player 1 dealing,
            // player 2 on this device moves first.
            room.receiveEvent(EventHandler::SendNextRoundEventCode, std::monostate{}, 1);
            room.receiveEvent(EventHandler::SendDealerEventCode, 1, 1);
            room.receiveEvent(EventHandler::SendDeckEventCode, test::hostTakesPart(table, link, 5), 1);
            table.waitForDeal();
            ASSERT_EQ(game.currentPlayer, 2) << what;
            // Gives a computer player time to act. A full hand of 12 and an empty cell 0
            // afterwards show that none did.
            for (int frame = 0; frame < 180; ++frame) table.frame();
            EXPECT_FALSE(game.cardInMotion()) << what;
            EXPECT_EQ(game.player2CardList.size(), 12u) << what;
            EXPECT_EQ(table.firstEmptyCell(), 0) << what;
        }
    }
}

// One row of the table below. The difficulty appears three times because its readers have
// different defaults: with one player and none stored, analytics reports 1, the computer plays 1
// and the statistics use 0.
struct AbsentCase {
    const char* what;
    std::optional<int> numPlayers;  // none: absent
    std::optional<int> difficulty;  // none: absent
    bool againstTheComputer;
    std::string gameStart;          // the analytics line, before its platform
    int computerPlays;              // the difficulty the computer reads
    int recordedUnder;              // the difficulty digit of the statistics keys; -1: none written
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name when a
// test fails.
void PrintTo(const AbsentCase& c, std::ostream* out) { *out << c.what; }

class AbsentChoices : public ::testing::TestWithParam<AbsentCase> {};

// [Players] A local game without a stored number of players or difficulty: an absent "numPlayers" plays
// the computer; an absent "computerDifficulty" is normal for the computer and for analytics, easy for
// the statistics.
TEST_P(AbsentChoices, UseTheirDefaults) {
    const AbsentCase& c = GetParam();
    test::TableOptions options;
    options.numPlayers = c.numPlayers;
    options.difficulty = c.difficulty;
    TableDriver table(options);
    // Confirms that an absent choice really is absent, so the checks below exercise the defaults
    // and not a value stored during setup.
    EXPECT_EQ(table.app().prefs().hasKey(keys::numPlayers), c.numPlayers.has_value());
    EXPECT_EQ(table.app().prefs().hasKey(keys::computerDifficulty), c.difficulty.has_value());
    if (c.againstTheComputer) table.startLocalMatchAgainstStandIn();
    else table.startLocalMatch();
    match::Game& game = table.game();

    EXPECT_EQ(game.player2Computer, c.againstTheComputer);
    EXPECT_EQ(table.text("Player2Name") == "Computer", c.againstTheComputer);
    // The whole line is compared, field order included. With neither choice stored it has
    // difficulty -1 and numPlayers 0, although the computer itself plays at 1.
    EXPECT_EQ(firstAnalyticsLine(table), R"({"event":"gameStart",)" + c.gameStart + R"(,"online":false,"platform":"Linux"})");
    if (c.againstTheComputer) {
        EXPECT_TRUE(table.app().log().contains("Computer difficulty: " + std::to_string(c.computerPlays)));
    }

    // 125 to 100 ends the game with player 1 winning, so one round fills the games, wins and best
    // round entries together.
    table.finishRoundWithTotals(125, 100);
    const int player1Round = std::stoi(table.text("Player1RoundScore"));
    const auto& prefs = table.app().prefs();
    for (int d = 0; d < 3; ++d) {
        // For two people recordedUnder is -1, which matches no digit, so all three difficulties
        // must still read 0.
        const bool here = d == c.recordedUnder;
        EXPECT_EQ(prefs.getInt(keys::withDifficulty(keys::singlePlayerTotalGames, d)), here ? 1 : 0) << d;
        EXPECT_EQ(prefs.getInt(keys::withDifficulty(keys::singlePlayerWins, d)), here ? 1 : 0) << d;
        EXPECT_EQ(prefs.getInt(keys::withDifficulty(keys::singlePlayerBestRoundScore, d)), here ? player1Round : 0) << d;
    }
    // Counted for two people as well, unlike the single-player entries above.
    EXPECT_EQ(prefs.getInt(keys::totalGameCount), 1);
}

// Tests are named by index because GoogleTest names allow no spaces or commas, which the
// descriptions contain.
INSTANTIATE_TEST_SUITE_P(
    Defaults, AbsentChoices,
    ::testing::Values(AbsentCase{"neither stored", {}, {}, true, R"("difficulty":-1,"numPlayers":0)", 1, 0},
                      AbsentCase{"one player, no difficulty", 1, {}, true, R"("difficulty":1,"numPlayers":1)", 1, 0},
                      AbsentCase{"no number of players, hard", {}, 2, true, R"("difficulty":-1,"numPlayers":0)", 2, 2},
                      AbsentCase{"two people, no difficulty", 2, {}, false, R"("difficulty":-1,"numPlayers":2)", 1, -1}),
    [](const auto& info) { return std::to_string(info.index); });

}  // namespace
