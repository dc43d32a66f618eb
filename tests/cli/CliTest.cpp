// pellandry-cli as a script sees it: exact output, exit status and the message on stderr.

#include <gtest/gtest.h>

#include "tests/support/CliRunner.h"
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cards/Deck.h"

namespace {

using test::CliRun;
using test::runCli;

constexpr const char* SA_C2_D3_JSON =
    R"({"pairs":0,"triplets":0,"quadruplets":0,"flush":false,"fifteens":0,"runsOfThree":1,"runsOfFour":0,"runsOfFive":0,"total":3})"
    "\n";

TEST(CliScore, PrintsTheRecordFieldByField) {
    const CliRun run = runCli("score SA C2 D3");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, R"(pairs: 0
triplets: 0
quadruplets: 0
flush: false
fifteens: 0
runsOfThree: 1
runsOfFour: 0
runsOfFive: 0
total: 3
)");
    EXPECT_EQ(run.err, "");
}

TEST(CliScore, PrintsOneJsonObject) {
    const CliRun run = runCli("score --json SA C2 D3");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, SA_C2_D3_JSON);
}

TEST(CliScore, ScoresEveryLineOfStdinInOrder) {
    const CliRun run = runCli("score --json -", "SA C2 D3\n\n  H5\tC5 D5 SJ S5\r\nDA D2 D3 D4 D6");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              std::string(SA_C2_D3_JSON) +
                  R"({"pairs":0,"triplets":0,"quadruplets":0,"flush":false,"fifteens":0,"runsOfThree":0,"runsOfFour":0,"runsOfFive":0,"total":0}
{"pairs":0,"triplets":0,"quadruplets":1,"flush":false,"fifteens":8,"runsOfThree":0,"runsOfFour":0,"runsOfFive":0,"total":28}
{"pairs":0,"triplets":0,"quadruplets":0,"flush":true,"fifteens":1,"runsOfThree":0,"runsOfFour":1,"runsOfFive":0,"total":11}
)");
}

TEST(CliScore, StopsAtTheFirstBadLineOfStdin) {
    const CliRun run = runCli("score --json -", "SA C2 D3\nSA C2 XY\nS7 C8\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, SA_C2_D3_JSON);
    EXPECT_NE(run.err.find("line 2"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("XY"), std::string::npos) << run.err;
}

TEST(CliScore, RefusesWhatIsNoHand) {
    struct Case {
        std::string arguments;
        std::string input;
        std::string named;  // what the message must name
    };
    const Case cases[] = {
        {"score XY", "", "XY"},
        {"score --json sa", "", "sa"},
        {"score S1", "", "S1"},
        {"score SA C2 SA", "", "SA"},
        {"score SA C2 D3 H4 S5 S6", "", "6"},
        {"score -", "SA SA\n", "line 1"},
        {"score --json -", "SA C2 D3 H4 S5 S6\n", "line 1"},
        {"score - SA", "", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments + " <<< " + c.input);
        const CliRun run = runCli(c.arguments, c.input);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    }
}

TEST(CliDeck, PrintsTheGeneratedDeck) {
    std::string expected;
    for (const std::string& code : cards::Deck::GenerateDeck()) expected += (expected.empty() ? "" : " ") + code;
    const CliRun run = runCli("deck");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected + "\n");
}

TEST(CliDeck, ShufflesTheSameWayForASeed) {
    const CliRun first = runCli("deck --shuffle --seed 7");
    const CliRun again = runCli("deck --shuffle --seed 7");
    const CliRun other = runCli("deck --shuffle --seed 8");
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, again.out);
    EXPECT_NE(first.out, other.out);

    std::istringstream words(first.out);
    const std::vector<std::string> deck{std::istream_iterator<std::string>(words), {}};
    const auto generated = cards::Deck::GenerateDeck();
    EXPECT_EQ(std::set<std::string>(deck.begin(), deck.end()),
              std::set<std::string>(generated.begin(), generated.end()));
    EXPECT_EQ(deck.size(), 52u);
}

TEST(Cli, BadUsageExitsWithTwo) {
    for (const std::string arguments : {"", "score", "deal", "deck --seed 3", "deck --shuffle --seed -1",
                                        "deck --shuffle --seed 99999999999999999999", "deck SA"}) {
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_NE(run.err, "") << arguments;
    }
}

TEST(Cli, HelpExitsWithZero) {
    for (const std::string arguments : {"--help", "score --help", "deck --help"}) {
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.status, 0) << arguments;
        EXPECT_NE(run.out.find("Usage"), std::string::npos) << arguments;
    }
}

}  // namespace
