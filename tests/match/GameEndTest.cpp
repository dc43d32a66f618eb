/*
 * Brings matches to chosen totals and checks what the end of a game shows, counts, logs and
 * reports. Tables of cases feed the winner and per-mode statistics tests, which force the totals
 * through finishRoundWithTotals instead of playing up to 121. The other tests hide and show the
 * summary again to prove that the bookkeeping runs once, turn a local table into an online one, or
 * preset the game counter. The analytics tests read the profile's file back after their table is
 * gone. The counter checks expect exact values, so they rely on each new table starting with empty
 * preferences, apart from what a test sets itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TableDriver.h"
#include "tests/support/ProfileDir.h"
#include "menus/PreferenceKeys.h"
#include "net/Multiplayer.h"

namespace {

using test::TableDriver;
namespace keys = menus::prefs;

// One row of the winner table. The result is the code isGameOver() must return: 0 while the game
// goes on, 1 or 2 for the winning player, 3 for a tie.
struct Ending {
    int total1;
    int total2;
    int result;
    const char* winnerLine;  // nullptr: the game goes on
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Ending; without it a failure would print the raw bytes of the row.
void PrintTo(const Ending& e, std::ostream* out) { *out << e.total1 << " to " << e.total2; }

class GameEnd : public ::testing::TestWithParam<Ending> {};

// [Game end] The summary of the round that reaches 121 names the higher total, whoever got there first.
TEST_P(GameEnd, TheHigherTotalWinsOnceATotalReaches121) {
    const Ending ending = GetParam();
    TableDriver table;
    table.startLocalMatch();
    table.finishRoundWithTotals(ending.total1, ending.total2);
    match::Game& game = table.game();
    ASSERT_TRUE(table.isShown("ScoringSummary"));
    EXPECT_EQ(game.isGameOver(), ending.result);
    // A game that goes on must leave the counter at 0 as well as offer the next round; the checks
    // below the return hold for finished games only.
    if (ending.winnerLine == nullptr) {
        EXPECT_TRUE(table.isShown("NextRoundBtn"));
        EXPECT_FALSE(table.isShown("NewGameBtn"));
        EXPECT_FALSE(table.isShown("WinnerText"));
        EXPECT_EQ(table.app().prefs().getInt(keys::totalGameCount), 0);
        return;
    }
    EXPECT_FALSE(table.isShown("NextRoundBtn"));
    EXPECT_TRUE(table.isShown("NewGameBtn"));
    EXPECT_EQ(table.text("WinnerText"), ending.winnerLine);
    EXPECT_TRUE(table.app().log().contains("Game over!"));
    EXPECT_EQ(table.app().prefs().getInt(keys::totalGameCount), 1);
}

// The rows sit on both sides of the limit: 120 to 120 goes on, a single 121 ends the game, and 130
// to 140 shows that with both players past 121 the higher total decides. Equal totals are a tie at
// 121 and above it alike.
INSTANTIATE_TEST_SUITE_P(Totals, GameEnd,
                         ::testing::Values(Ending{121, 120, 1, "Ada wins!"}, Ending{120, 121, 2, "Bea wins!"},
                                           Ending{120, 120, 0, nullptr}, Ending{121, 121, 3, "Tie Game!"},
                                           Ending{125, 118, 1, "Ada wins!"}, Ending{130, 140, 2, "Bea wins!"},
                                           Ending{133, 133, 3, "Tie Game!"}));

// [Game end] Showing the summary again repeats the answer, not the bookkeeping.
TEST(GameEndOnce, StatisticsReviewAndAnalyticsRunOncePerMatch) {
    TableDriver table;
    table.startLocalMatch();
    table.finishRoundWithTotals(121, 90);
    match::Game& game = table.game();
    // Hiding and showing the panel runs its end-of-game step a second time, as coming back to the
    // summary would.
    game.scoringSummary->setActive(false);
    game.scoringSummary->setActive(true);
    EXPECT_EQ(game.isGameOver(), 1);
    EXPECT_EQ(table.app().prefs().getInt(keys::totalGameCount), 1);
    // Two showings give two lines, so the direct call to isGameOver() above must not add a third.
    EXPECT_EQ(table.app().log().count("Game over!"), 2u) << "the summary says so each time it shows";
    EXPECT_EQ(table.app().log().count("Total games played: 1"), 1u);
}

// One finished game and the preferences it must leave. The digit at the end of a single-player key
// is the difficulty: 0 easy, 1 normal, 2 hard. Expected zeros matter as much as ones, since they
// show that a counter of another mode or difficulty was left alone.
struct ModeCase {
    const char* mode;
    int numPlayers;
    int difficulty;
    int total1;
    int total2;
    std::vector<std::pair<std::string, int>> expected;  // keys and their values afterwards
};

void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.mode; }

class ModeStatistics : public ::testing::TestWithParam<ModeCase> {};

// [Statistics] What each local mode records at the end of a game, from the human's side.
TEST_P(ModeStatistics, RecordsTheEndOfTheGameForItsMode) {
    const ModeCase& c = GetParam();
    test::TableOptions options;
    options.numPlayers = c.numPlayers;
    options.difficulty = c.difficulty;
    TableDriver table(options);
    if (c.numPlayers != 2) table.startLocalMatchAgainstStandIn();
    else table.startLocalMatch();
    table.finishRoundWithTotals(c.total1, c.total2);
    for (const auto& [key, value] : c.expected) EXPECT_EQ(table.app().prefs().getInt(key), value) << c.mode << " " << key;
}

// A tie adds a game but no win. The two-people row still sets difficulty 1, to show that the
// setting alone does not touch the computer statistics. Tests are named by index because the mode
// texts hold spaces and commas, which GoogleTest does not accept in names.
INSTANTIATE_TEST_SUITE_P(
    Modes, ModeStatistics,
    ::testing::Values(
        ModeCase{"computer, normal, human wins", 1, 1, 125, 100,
                 {{"totalGameCount", 1}, {"singlePlayerTotalGames1", 1}, {"singlePlayerWins1", 1}, {"singlePlayerTotalGames0", 0}}},
        ModeCase{"computer, hard, computer wins", 1, 2, 100, 125,
                 {{"totalGameCount", 1}, {"singlePlayerTotalGames2", 1}, {"singlePlayerWins2", 0}}},
        ModeCase{"computer, easy, tie", 1, 0, 121, 121,
                 {{"singlePlayerTotalGames0", 1}, {"singlePlayerWins0", 0}}},
        ModeCase{"two people", 2, 1, 125, 100,
                 {{"totalGameCount", 1}, {"singlePlayerTotalGames1", 0}, {"singlePlayerWins1", 0}, {"onlineTotalGames", 0},
                  {"singlePlayerBestRoundScore1", 0}}}),
    [](const auto& info) { return std::to_string(info.index); });

// [Statistics] Only the human's round scores raise the best round score against the computer.
TEST(BestRoundScore, CountsOnlyTheHumansRounds) {
    test::TableOptions options;
    options.numPlayers = 1;
    options.difficulty = 2;
    TableDriver table(options);
    table.startLocalMatchAgainstStandIn();
    table.playRoundToTheEnd();
    const int human = std::stoi(table.text("Player1RoundScore"));
    EXPECT_EQ(table.app().prefs().getInt("singlePlayerBestRoundScore2"), human);
    match::Game& game = table.game();
    // With a human score of 20, for example, player 2's 70 would be a new best if it counted, and
    // player 1's 19 is too low to replace the 20.
    game.updateBestRoundScoreStats(human + 50, 2);
    EXPECT_EQ(table.app().prefs().getInt("singlePlayerBestRoundScore2"), human) << "the computer's score";
    game.updateBestRoundScoreStats(human - 1, 1);
    EXPECT_EQ(table.app().prefs().getInt("singlePlayerBestRoundScore2"), human) << "only a higher score counts";
}

// [Statistics] Online, each device keeps its own player's side.
TEST(OnlineStatistics, EachDeviceCountsItsOwnPlayer) {
    // The host plays as player 1 and the guest as player 2, so 130 to 120 is a win on the host's
    // device and a loss on the guest's. A tie is a win on neither.
    struct Case {
        bool host;
        int total1;
        int total2;
        int wins;
    };
    for (const Case c : {Case{true, 130, 120, 1}, Case{false, 130, 120, 0}, Case{false, 118, 125, 1}, Case{true, 121, 121, 0},
                         Case{false, 121, 121, 0}}) {
        TableDriver table;
        table.startLocalMatch();
        net::Multiplayer& room = net::multiplayer(table.app());
        room.setOfflineMode(false);
        // Between the cases only the host flag moves from one member to the other, so it alone
        // decides whose side this device counts.
        room.receiveRoomJoined("ABCD", {net::Member{1, "Ada", c.host, true, false}, net::Member{2, "Bea", !c.host, false, false}});
        match::Game& game = table.game();
        game.setStats(c.total1, c.total2, false);
        // Both players' scores are handed in, the higher one last: a host that counted both would
        // end at 40 instead of its own 30.
        game.updateBestRoundScoreStats(30, 1);
        game.updateBestRoundScoreStats(40, 2);
        auto& prefs = table.app().prefs();
        EXPECT_EQ(prefs.getInt("onlineTotalGames"), 1);
        EXPECT_EQ(prefs.getInt("onlineWins"), c.wins) << c.host << " " << c.total1 << ":" << c.total2;
        EXPECT_EQ(prefs.getInt("onlineBestRoundScore"), c.host ? 30 : 40);
        EXPECT_EQ(prefs.getInt("totalGameCount"), 1);
    }
}

// [Review] Every fifth finished game of any mode asks for the review; the fourth and sixth do not.
TEST(ReviewCadence, TheFifthGameAsksAndTheFourthAndSixthDoNot) {
    // The first number is the count before the game: 4 becomes 5 and 9 becomes 10, which ask,
    // while 3 and 5 become 4 and 6, which do not.
    for (const auto& [before, asks] : {std::pair{3, false}, std::pair{4, true}, std::pair{5, false}, std::pair{9, true}}) {
        TableDriver table;
        table.app().prefs().setInt(keys::totalGameCount, before);
        table.startLocalMatch();
        table.finishRoundWithTotals(122, 100);
        const auto& log = table.app().log();
        // This line has to appear in the silent cases too, which shows that the check ran and
        // decided against asking.
        EXPECT_TRUE(log.contains("Checking if should show review request: " + std::to_string(before + 1)));
        EXPECT_EQ(log.contains("Requesting Review"), asks) << "game " << before + 1;
    }
}

// [Analytics] The match reports its start, each round's start and end, and the end of the game, once each.
TEST(Analytics, EventsOfAMatchAreWrittenToTheProfile) {
    // The directory must outlive the table that writes into it, and profile is a reference into
    // dir. The inner block destroys the table before the file is opened for reading.
    const test::ProfileDir dir;
    const auto& profile = dir.path;
    {
        test::TableOptions options;
        options.profile = profile;
        options.numPlayers = 1;
        options.difficulty = 2;
        TableDriver table(options);
        table.startLocalMatchAgainstStandIn();
        table.playRoundToTheEnd();
        table.tapControl("NextRoundBtn");
        table.waitForDeal();
        table.finishRoundWithTotals(130, 60);
        // Showing the summary again must not add a second levelComplete or gameOver line.
        table.game().scoringSummary->setActive(false);
        table.game().scoringSummary->setActive(true);
    }
    std::ifstream in(profile / "analytics.jsonl");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Comparing the whole list fixes the order and the number of the events as well as their text.
    // The final round still reports its levelComplete before gameOver, and the platform value ties
    // this expectation to Linux.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         R"({"event":"gameStart","difficulty":2,"numPlayers":1,"online":false,"platform":"Linux"})",
                         R"({"event":"levelStart","levelIndex":1})", R"({"event":"levelComplete","levelIndex":1})",
                         R"({"event":"levelStart","levelIndex":2})", R"({"event":"levelComplete","levelIndex":2})",
                         R"({"event":"gameOver"})"}));
}

// Difficulty 2 is set on purpose, so the -1 must come from the number of players, which is two
// when the options leave it alone. Only the first line is read, since gameStart opens the file.
TEST(Analytics, DifficultyIsMinusOneForTwoPeople) {
    const test::ProfileDir dir;
    const auto& profile = dir.path;
    {
        test::TableOptions options;
        options.profile = profile;
        options.difficulty = 2;
        TableDriver table(options);
        table.startLocalMatch();
    }
    std::ifstream in(profile / "analytics.jsonl");
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, R"({"event":"gameStart","difficulty":-1,"numPlayers":2,"online":false,"platform":"Linux"})");
}

}  // namespace
