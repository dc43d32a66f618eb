// pellandry-cli choose and simulate as a script sees them: exact output, exit status and the message on stderr.

#include <gtest/gtest.h>

#include "tests/support/CliRunner.h"
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using test::CliRun;
using test::runCli;

// Column 0 holds SK, DJ, C9, H8; row 1 holds H10; column 2 holds D3 and the starter C2.
constexpr const char* BOARD = "SK,-,D3,-,-,-,H10,-,-,-,DJ,-,C2,-,-,C9,-,-,-,-,H8,-,-,-,-";

// Cells are numbered row by row from 0, so a cell is 5 * row + column: cell 21 is row 4, column 1.
// Seven of the 25 cells hold cards, and the values cover the other 18.
TEST(CliChoose, PrintsTheCellTheCandidatesAndEveryEmptyCellsValue) {
    const CliRun json = runCli(std::string("choose --board ") + BOARD + " --card S5 --player 2 --dealer 1 --difficulty 2 --json");
    EXPECT_EQ(json.status, 0) << json.err;
    // The highest value decides here: 40 at cell 21 beats 32 at cell 5, so there is one candidate
    // and no seed is needed. The text also fixes the keys in number order; sorted as strings, "11"
    // would come before "3".
    EXPECT_EQ(json.out,
              R"({"cell":21,"candidates":[21],"values":{"1":-2,"3":-42,"4":-96,"5":32,"7":-38,"8":-94,"9":-40,"11":-2,)"
              R"("13":-42,"14":-42,"16":-14,"17":2,"18":0,"19":0,"21":40,"22":2,"23":0,"24":0}})"
              "\n");

    // Easy: only column 0 gains more than 2 points (5 + K, 5 + J).
    const CliRun text = runCli(std::string("choose --board ") + BOARD + " --card S5 --player 2 --dealer 1 --difficulty 0");
    EXPECT_EQ(text.status, 0) << text.err;
    std::string expected = "cell: 5\ncandidates: 5\nvalues:\n";
    // These are the 18 empty cells of BOARD, so a change to the board must be made here as well.
    // At this level cell 5 shows 1 and the others 0, not the graded values of difficulty 2.
    for (const int cell : {1, 3, 4, 5, 7, 8, 9, 11, 13, 14, 16, 17, 18, 19, 21, 22, 23, 24})
        expected += "  cell " + std::to_string(cell) + ": " + (cell == 5 ? "1" : "0") + "\n";
    EXPECT_EQ(text.out, expected);
}

// A level is named by its number or its name; the expert's seeded choice repeats, and names one cell.
TEST(CliChoose, TakesTheLevelsByNumberOrName) {
    const std::string arguments = std::string("choose --board ") + BOARD + " --card S5 --player 2 --dealer 1 --json --seed 4";
    // The first entry names std::pair so that the type of the list can be deduced; the bare braces
    // after it take the same type.
    for (const auto& [number, name] : {std::pair{"0", "easy"}, {"1", "normal"}, {"2", "hard"}, {"3", "expert"}}) {
        const CliRun byNumber = runCli(arguments + " --difficulty " + number);
        EXPECT_EQ(byNumber.status, 0) << byNumber.err;
        EXPECT_EQ(runCli(arguments + " --difficulty " + name).out, byNumber.out) << name;
    }
    const CliRun expert = runCli(arguments + " --difficulty expert --expert-strength 2");
    EXPECT_EQ(expert.status, 0) << expert.err;
    EXPECT_NE(expert.out.find("\"candidates\":["), std::string::npos) << expert.out;
    // The check above would also pass on an empty list, since "candidates":[ is how that begins
    // too. Which cell the expert picks is left open.
    EXPECT_EQ(expert.out.find("\"candidates\":[]"), std::string::npos) << expert.out;
}

TEST(CliChoose, TheSameSeedDrawsTheSameCell) {
    const std::string arguments = std::string("choose --board ") + BOARD + " --card S5 --player 2 --dealer 2 --difficulty 1 --json --seed ";
    // Asks only that a seed repeats its choice; another seed may well draw the same cell.
    EXPECT_EQ(runCli(arguments + "9").out, runCli(arguments + "9").out);
}

TEST(CliChoose, RefusesAMalformedBoardOrAnArgumentOutOfRange) {
    // Thirteen spades and twelve hearts fill all 25 cells. The card played on it, CA, is not among
    // them, so the lack of an empty cell is the only thing wrong.
    const std::string full = "SA,S2,S3,S4,S5,S6,S7,S8,S9,S10,SJ,SQ,SK,HA,H2,H3,H4,H5,H6,H7,H8,H9,H10,HJ,HQ";
    struct Case {
        std::string arguments;
        std::string named;
    };
    const std::string good = " --card S5 --player 2 --dealer 1 --difficulty 2";
    // Each case spoils one thing in a command that is otherwise good, so the option named in the
    // message must be the one at fault. The substr offsets keep the board at 25 cells: substr(2)
    // swaps SK for X1, and substr(4) puts a second SK in the empty cell 1. H10 is refused as a
    // card because BOARD already holds it.
    const std::vector<Case> cases{
        {"--board -,-,-" + good, "--board"},
        {"--board X1" + std::string(BOARD).substr(2) + good, "--board"},
        {"--board SK,SK" + std::string(BOARD).substr(4) + good, "--board"},
        {"--board " + full + " --card CA --player 2 --dealer 1 --difficulty 2", "--board"},
        {std::string("--board ") + BOARD + " --card H10 --player 2 --dealer 1 --difficulty 2", "--card"},
        {std::string("--board ") + BOARD + " --card S1 --player 2 --dealer 1 --difficulty 2", "--card"},
        {std::string("--board ") + BOARD + " --card S5 --player 3 --dealer 1 --difficulty 2", "--player"},
        {std::string("--board ") + BOARD + " --card S5 --player 2 --dealer 0 --difficulty 2", "--dealer"},
        {std::string("--board ") + BOARD + " --card S5 --player 2 --dealer 1 --difficulty 4", "--difficulty"},
        {std::string("--board ") + BOARD + " --card S5 --player 2 --dealer 1 --difficulty master", "--difficulty"},
        {std::string("--board ") + BOARD + " --card S5 --player 2 --dealer 1 --difficulty 3 --expert-strength 6",
         "--expert-strength"},
        {std::string("--board ") + BOARD + " --card S5 --player 2 --dealer 1 --difficulty -1", "--difficulty"},
    };
    for (const Case& c : cases) {
        const CliRun run = runCli("choose " + c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_TRUE(run.out.empty()) << c.arguments;
        EXPECT_NE(run.err.find(c.named), std::string::npos) << c.arguments << ": " << run.err;
    }
}

TEST(CliSimulate, TheSameSeedGivesTheSameFiguresAsOneJsonObject) {
    const CliRun first = runCli("simulate --games 3 --p1 hard --p2 easy --seed 5 --json");
    EXPECT_EQ(first.status, 0) << first.err;
    // The brace before "games" and the commas before the other keys make "games" open the object;
    // the order of the others among themselves is not checked.
    for (const char* key : {"{\"games\":3,\"p1Wins\":", ",\"p2Wins\":", ",\"ties\":", ",\"p1MeanRoundScore\":",
                            ",\"p2MeanRoundScore\":", ",\"meanRounds\":"})
        EXPECT_NE(first.out.find(key), std::string::npos) << key << " in " << first.out;
    EXPECT_EQ(first.out.back(), '\n');
    EXPECT_EQ(runCli("simulate --games 3 --p1 hard --p2 easy --seed 5 --json").out, first.out);

    const CliRun text = runCli("simulate --games 3 --p1 hard --p2 easy --seed 5");
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out.substr(0, text.out.find('\n')), "games: 3");

    EXPECT_EQ(runCli("simulate --games 3 --p1 master --p2 easy").status, 2);
    // Strength 0 is refused here and 6 in the other tests, so both ends of the range are covered.
    EXPECT_EQ(runCli("simulate --games 1 --p1 expert --p2 easy --expert-strength 0").status, 2);
    EXPECT_EQ(runCli("simulate --games 0 --p1 hard --p2 easy").status, 2);
}

// The classic expert and player 2's own strength reach the match: each changes the figures of a seed.
TEST(CliSimulate, TheClassicExpertAndPlayerTwosStrengthPlayTheirOwnGames) {
    // Ends at --p2 so that each run appends just what it varies, while player 1, the seed and the
    // number of games stay the same.
    const std::string match = "simulate --games 3 --p1 expert --seed 2 --expert-strength 1 --json --p2 ";
    const CliRun today = runCli(match + "expert");
    const CliRun classic = runCli(match + "expert-classic");
    const CliRun stronger = runCli(match + "expert --p2-expert-strength 2");
    for (const CliRun* run : {&today, &classic, &stronger}) EXPECT_EQ(run->status, 0) << run->err;
    // An option that was read but never reached the match would give the same figures as today's
    // run. Three games are few, so after a change in how the expert plays the figures could
    // coincide, and another seed may be needed.
    EXPECT_NE(classic.out, today.out);
    EXPECT_NE(stronger.out, today.out);
    // Shows that the classic run repeats, so its difference from today's comes from the player and
    // not from chance.
    EXPECT_EQ(runCli(match + "expert-classic").out, classic.out);
    EXPECT_EQ(runCli(match + "expert --p2-expert-strength 6").status, 2);
}

}  // namespace
