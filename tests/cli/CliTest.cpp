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

// Ace, two and three make one run of three, worth 3, and add up to 6, so there is no fifteen. The
// closing newline belongs to the constant because the CLI ends each record with one.
constexpr const char* SA_C2_D3_JSON =
    R"({"pairs":0,"triplets":0,"quadruplets":0,"flush":false,"fifteens":0,"runsOfThree":1,"runsOfFour":0,"runsOfFive":0,"total":3})"
    "\n";

TEST(CliScore, PrintsTheRecordFieldByField) {
    const CliRun run = runCli("score SA C2 D3");
    EXPECT_EQ(run.status, 0) << run.err;
    // The raw string opens right after its parenthesis and closes on a line of its own, so the
    // expected text has no leading newline but does end in one.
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
    // The input mixes what the line reader must cope with: an empty line, which is a hand of no
    // cards and still gets a record, leading blanks, a tab, a CR before the newline, and a last
    // line with no newline. Record n therefore belongs to line n. The third hand totals 28: 12 for
    // the four fives and 2 for each of eight fifteens, four of them a jack with a five and four of
    // them three fives.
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

// A stdin that cannot be read is no empty list of hands.
TEST(CliScore, AnUnreadableStdinIsReportedAndFails) {
    struct Case {
        const char* redirect;
        const char* why;
    };
    // The first redirect closes descriptor 0. The second opens the root directory, which succeeds
    // as an open, so the failure shows only when the CLI reads from it.
    for (const Case c : {Case{"0<&-", "closed"}, Case{"</", "a directory"}}) {
        SCOPED_TRACE(c.redirect);
        const std::string err = std::filesystem::path(::testing::TempDir()) / "pellandry-cli-stdin-err";
        // The command goes to the shell directly because the redirect under test takes the place
        // of any input text. The quotes keep paths with spaces whole.
        const std::string command =
            std::string("'") + PELLANDRY_CLI_PATH + "' score - " + c.redirect + " >/dev/null 2>'" + err + "'";
        const int status = std::system(command.c_str());
        // std::system returns a wait status, not an exit code; WEXITSTATUS means something only if
        // the process exited by itself.
        EXPECT_TRUE(WIFEXITED(status));
        // Input that cannot be read gives 1, whereas a hand that can be read but is wrong gives 2,
        // so a script can tell them apart.
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(test::readFile(err),
                  std::string("pellandry-cli score: cannot read the hands: standard input is ") + c.why + "\n");
        std::filesystem::remove(err);
    }
}

TEST(CliScore, RefusesWhatIsNoHand) {
    struct Case {
        std::string arguments;
        std::string input;
        std::string named;  // what the message must name
    };
    // A hand may be refused for a bad code, a repeated card or a sixth card, and the same rules
    // hold for arguments and for stdin, where the message gives the line. In the last case the
    // dash is refused because cards stand beside it.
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
    // The separator goes before each code except the first, so the expected line has no blank at
    // its end.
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
    // The empty braces become the end-of-stream iterator, so the vector takes every word of the
    // output.
    const std::vector<std::string> deck{std::istream_iterator<std::string>(words), {}};
    const auto generated = cards::Deck::GenerateDeck();
    EXPECT_EQ(std::set<std::string>(deck.begin(), deck.end()),
              std::set<std::string>(generated.begin(), generated.end()));
    // The sets alone would still match if a card were printed twice; the count of 52 rules that
    // out.
    EXPECT_EQ(deck.size(), 52u);
}

TEST(Cli, BadUsageExitsWithTwo) {
    // A seed is refused without --shuffle. The twenty nines are above 18446744073709551615, the
    // largest 64-bit value, and must be refused, not wrapped round or clamped.
    for (const std::string arguments : {"", "score", "deal", "deck --seed 3", "deck --shuffle --seed -1",
                                        "deck --shuffle --seed 99999999999999999999", "deck SA"}) {
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_NE(run.err, "") << arguments;
    }
}

TEST(Cli, AnUnknownSubcommandIsNamedAsUnknown) {
    const CliRun run = runCli("deal --shuffle");
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.starts_with("pellandry-cli: unknown subcommand 'deal'; the subcommands are score, deck, "
                                    "choose, simulate, replay, review, online\n"))
        << run.err;
}

// Before the subcommand, an option the main command does not have is named, not taken for a missing subcommand.
TEST(Cli, AnUnknownOptionIsNamedAsUnknown) {
    // The second case shows that the option is quoted with its value attached, and the third that
    // a valid subcommand after an unknown option does not rescue the call.
    for (const std::string arguments : {"--frobnicate", "--frobnicate=3 score SA", "-x deck"}) {
        SCOPED_TRACE(arguments);
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.status, 2);
        // With no space in the arguments, find returns npos and substr keeps the whole text.
        const std::string option = arguments.substr(0, arguments.find(' '));
        EXPECT_TRUE(run.err.starts_with("pellandry-cli: unknown option '" + option + "'; give a subcommand (score, "
                                        "deck, choose, simulate, replay, review, online) first\n"))
            << run.err;
    }
}

TEST(Cli, TheFirstLineOfTheHelpNamesEverySubcommand) {
    const CliRun run = runCli("--help");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string first = run.out.substr(0, run.out.find('\n'));
    for (const char* name : {"score", "deck", "choose", "simulate", "online"})
        EXPECT_NE(first.find(name), std::string::npos) << name << " in " << first;
}

// Every number of every subcommand is read one way: decimal digits, leading zeros meaning nothing.
TEST(Cli, EveryNumberIsDecimalDigitsOnly) {
    // The text ends in --player so that a case only has to append the number it tries out;
    // everything before it is valid, which leaves that number as the only ground for refusal.
    const std::string choose = "choose --board -,-,-,-,-,-,-,-,-,-,-,-,SA,-,-,-,-,-,-,-,-,-,-,-,- --card S5 --dealer 1 "
                               "--difficulty 1 --seed 3 --player ";
    struct Case {
        std::string arguments;
        std::string sameAs;  // accepted, and prints what these arguments print; empty: refused
    };
    // 010 must mean ten games, not the eight that an octal reading gives. The largest 64-bit seed
    // is accepted and the next number up refused. A sign is refused even where the value would
    // fit, as in +2 and -0.
    const Case cases[] = {
        {"simulate --games 0x2 --p1 easy --p2 easy --seed 1", ""},
        {"simulate --games 010 --p1 easy --p2 easy --seed 1 --json", "simulate --games 10 --p1 easy --p2 easy --seed 1 --json"},
        {"simulate --games +2 --p1 easy --p2 easy --seed 1", ""},
        {"simulate --games 2e0 --p1 easy --p2 easy --seed 1", ""},
        {"simulate --games 2 --p1 easy --p2 easy --seed 0x10", ""},
        {"deck --shuffle --seed 0x10", ""},
        {"deck --shuffle --seed 0o7", ""},
        {"deck --shuffle --seed 0b1", ""},
        {"deck --shuffle --seed 007", "deck --shuffle --seed 7"},
        {"deck --shuffle --seed 18446744073709551615", "deck --shuffle --seed 18446744073709551615"},
        {"deck --shuffle --seed 18446744073709551616", ""},
        {"deck --shuffle --seed -0", ""},
        {"deck --shuffle --seed 1.0", ""},
        {choose + "0x2", ""},
        {choose + "02", choose + "2"},
        {choose + "-1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const CliRun run = runCli(c.arguments);
        if (c.sameAs.empty()) {
            EXPECT_EQ(run.status, 2);
            // Status 2 alone could come from some other usage error; this wording shows that it
            // was the number that was refused.
            EXPECT_NE(run.err.find(": expected a decimal number from "), std::string::npos) << run.err;
            continue;
        }
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, runCli(c.sameAs).out);
    }
}

// Input echoed in a message acts on no terminal and stays a line long, wherever the message comes from.
TEST(Cli, EchoedInputIsEscapedAndCut) {
    // The escape sequence adds 4 bytes to the 100000 letters, hence the 100004 in the messages. It
    // lies far beyond the cut, so the shown part is letters only.
    const std::string huge = std::string(100000, 'A') + "\x1b[2J";
    struct Case {
        std::string arguments;
        std::string input;
        std::string shown;  // what the message holds of the input
    };
    const Case cases[] = {
        {"score SA x\x1b[2Jz\x07", "", "'x\\x1b[2Jz\\x07' is not a card code"},
        {"score -", "SA \x1b[31m\x7f\x9b\n", "line 1: '\\x1b[31m\\x7f\\x9b' is not a card code"},
        {"score -", std::string("S\0A C2\n", 7), "line 1: 'S\\0A' is not a card code"},
        {"score -", "Zo\xc3\xab \xc2\x9b\n", "line 1: 'Zo\xc3\xab' is not a card code"},
        {"score -", "\xc2\x9b" "1m\n", "line 1: '\\u009b1m' is not a card code"},
        {"score " + huge, "", "'" + std::string(80, 'A') + "...' (100004 bytes) is not a card code"},
        {"score -", huge + "\n", "'" + std::string(80, 'A') + "...' (100004 bytes) is not a card code"},
        {huge, "", "unknown subcommand '" + std::string(80, 'A') + "...' (100004 bytes)"},
        {"deck " + huge, "", std::string(90, 'A') + "... (100004 bytes)"},
        {"deck --shuffle --seed 1\x1b[2J", "", "got '1\\x1b[2J'"},
        {"choose --card S5 --player 1 --dealer 1 --difficulty 0 --board -,-,-,-,-,-,-,-,-,-,-,-,-,-,-,-,-,-,-,-,-,-,-,-," +
             huge, "", "cell 24 holds '" + std::string(89, 'A') + "... (100007 bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        const CliRun run = runCli(c.arguments, c.input);
        EXPECT_EQ(run.status, 2);
        // Only the start of stderr is printed on failure, since a message that was not cut could
        // run to 100000 characters.
        EXPECT_NE(run.err.find(c.shown), std::string::npos) << run.err.substr(0, 400);
        EXPECT_LT(run.err.size(), 400u);
        // The length 4 puts the NUL among the characters searched for; without it the set would
        // end after the first two.
        EXPECT_EQ(run.err.find_first_of(std::string("\x1b\x07\0\x7f", 4)), std::string::npos);
    }
}

TEST(Cli, OutputThatCannotBeWrittenIsReportedAndFails) {
    // Short outputs count as much as long ones: they may sit in a buffer, so that the write fails
    // only when it is flushed at the end.
    for (const std::string arguments : {"deck", "score --json SA C2 D3", "--help", "score -"}) {
        SCOPED_TRACE(arguments);
        const std::string err = std::filesystem::path(::testing::TempDir()) / "pellandry-cli-full-err";
        // Writes to /dev/full fail as on a full disk. The piped hands matter only to the last
        // case, whose 100000 records fail while hands are still being read. The CLI comes last in
        // the pipeline because the shell returns the status of the last command.
        const std::string command = std::string("yes 'SA C2 D3' | head -n 100000 | '") + PELLANDRY_CLI_PATH + "' " +
                                    arguments + " >/dev/full 2>'" + err + "'";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_TRUE(test::readFile(err).starts_with("pellandry-cli: cannot write the output")) << test::readFile(err);
        std::filesystem::remove(err);
    }
}

TEST(Cli, HelpExitsWithZero) {
    for (const std::string arguments : {"--help", "score --help", "deck --help"}) {
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.status, 0) << arguments;
        // Help that was asked for goes to stdout with status 0, unlike the complaint about bad
        // usage, which goes to stderr with 2.
        EXPECT_NE(run.out.find("Usage"), std::string::npos) << arguments;
    }
}

}  // namespace
