// [Records] A match as its record keeps it: a simulated match read back round by round, the records that
// are refused and why, the bound of the shelf, and what a device that stops mid-round leaves.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/Log.h"
#include "engine/Random.h"
#include "matches/MatchSimulation.h"
#include "records/MatchRecordJson.h"
#include "records/MatchRecorder.h"
#include "records/MatchShelf.h"

namespace {

namespace fs = std::filesystem;

// The process id in the name keeps test processes running side by side out of each other's
// folders, and whatever an earlier process with the same id left is removed. The folder itself is
// not created here, so a test that puts a file in it before the shelf writes has to create it
// first.
fs::path freshFolder(const std::string& name) {
    const fs::path folder = fs::temp_directory_path() / ("pellandry-records-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    return folder;
}

// The shelf must hold exactly one record. On an empty shelf at(0) throws and ends the test, since
// the expectation above it only notes the failure and goes on. A refused record prints its problem
// and comes back as a default one, so the caller's own checks still run.
records::MatchRecord decodedOnly(records::MatchShelf& shelf) {
    const std::vector<std::string> names = shelf.names();
    EXPECT_EQ(names.size(), 1u);
    const records::MatchRecordRead read = records::decodeMatchRecord(shelf.read(names.at(0)).text);
    EXPECT_TRUE(read.record) << read.problem;
    return read.record.value_or(records::MatchRecord{});
}

TEST(MatchRecord, ASimulatedMatchIsKeptRoundByRoundWithItsScores) {
    const fs::path folder = freshFolder("simulated");
    matches::MatchSettings settings;
    settings.player1Difficulty = 1;
    settings.player2Difficulty = 3;
    settings.expertStrength = 1;
    settings.seed = 11;
    settings.recordFolder = folder;
    const matches::MatchResult result = matches::simulateMatch(settings);

    // Opened only after the match, so the record checked is the one read back from the folder.
    const auto shelf = records::folderShelf(folder);
    const records::MatchRecord record = decodedOnly(*shelf);
    EXPECT_EQ(record.mode, records::MatchMode::simulation);
    EXPECT_EQ(record.player1.difficulty, 1);
    EXPECT_EQ(record.player2.difficulty, 3);
    EXPECT_EQ(record.player2.strength, 1);
    // This has to stop the test: the loop indexes the result's round scores by the record's
    // rounds, and a record with more rounds would read past their end.
    ASSERT_EQ(static_cast<int>(record.rounds.size()), result.rounds());
    for (std::size_t r = 0; r < record.rounds.size(); ++r) {
        const records::RoundRecord& round = record.rounds[r];
        EXPECT_TRUE(round.complete);
        // 25 cells less the one the starter takes.
        EXPECT_EQ(round.placements.size(), 24u);
        EXPECT_EQ(round.player1Score, result.player1RoundScores[r]);
        EXPECT_EQ(round.player2Score, result.player2RoundScores[r]);
        if (r > 0) {
            EXPECT_NE(round.dealer, record.rounds[r - 1].dealer) << "the deal alternates";
        }
    }
    EXPECT_EQ(record.totalOf(1), result.player1Total);
    EXPECT_EQ(record.totalOf(2), result.player2Total);
    EXPECT_EQ(record.end, records::MatchEnd::scored);
    EXPECT_EQ(record.winner, result.winner());
    // What is written reads back to the same text: nothing is lost on the way.
    EXPECT_EQ(records::encodeMatchRecord(record), shelf->read(shelf->names()[0]).text);
    fs::remove_all(folder);
}

// A round of a record, made by hand: each player's stack and the placements that play it out.
records::MatchRecord handMadeRecord() {
    // The mode stays at its default, which must encode as "computer" for the mode case of the
    // refusal test to find its text.
    records::MatchRecord record;
    record.started = "2027-01-04T20:56:22Z";
    record.player1.name = "Ann";
    record.player2 = {"Computer", 3, 5};
    records::RoundRecord round;
    // With player 1 dealing, player 2 places first, so even turns below are player 2's.
    round.dealer = 1;
    const char* suits[] = {"S", "H"};
    const char* values[] = {"A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q"};
    // Spades ace to queen for player 1 and hearts for player 2, so the starter DK repeats no card
    // of either stack.
    for (int i = 0; i < 12; ++i) {
        round.player1Stack.push_back(std::string(suits[0]) + values[i]);
        round.player2Stack.push_back(std::string(suits[1]) + values[i]);
    }
    round.starter = "DK";
    int cell = 0;
    for (int turn = 0; turn < 24; ++turn) {
        // Cell 12 is the starter's: turns 0 to 11 fill cells 0 to 11, and turns 12 to 23 fill
        // cells 13 to 24.
        if (cell == 12) ++cell;
        const std::int32_t player = turn % 2 == 0 ? 2 : 1;
        const auto& stack = player == 1 ? round.player1Stack : round.player2Stack;
        // The top of a stack is its back. Turn 0 plays player 2's index 11, HQ, turn 1 player 1's
        // SQ, and turns 22 and 23 the two aces at index 0.
        round.placements.push_back({player, stack[11 - static_cast<std::size_t>(turn / 2)], cell++, std::nullopt});
    }
    round.complete = true;
    // Set by hand, not counted from the cards; as this is the only round, the totals equal the
    // scores.
    round.player1Score = 10;
    round.player2Score = 12;
    round.player1Total = 10;
    round.player2Total = 12;
    record.rounds.push_back(round);
    return record;
}

// Changes the first occurrence only. A text that is not found fails the test and returns
// unchanged, because replace would throw on npos.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(MatchRecord, RecordsThatCannotBeTrustedAreRefusedWithTheirReason) {
    const std::string good = records::encodeMatchRecord(handMadeRecord());
    // The unchanged record has to be accepted first; otherwise a refusal below would not show that
    // the case's own change caused it.
    ASSERT_TRUE(records::decodeMatchRecord(good).record) << records::decodeMatchRecord(good).problem;
    struct Case {
        std::string text;
        std::string reason;
    };
    // Each case breaks one rule of the good record. With "cell":0 made 1, the first placement
    // takes cell 1 and the second finds it filled; HJ lies just below HQ, the top of player 2's
    // stack. Blanks after a JSON text are still valid JSON, so the last case is refused for its
    // size alone.
    const std::vector<Case> cases{
        {replaced(good, "\"version\":1", "\"version\":2"), "version 2, which this game cannot read"},
        {good.substr(0, good.size() / 2), "it is not JSON"},  // cut short by a crash
        {"[1,2]", "it is no JSON object"},
        {replaced(good, "\"cell\":0", "\"cell\":1"), "on a cell already filled"},
        {replaced(good, "\"cell\":0", "\"cell\":12"), "on a cell already filled"},  // the starter's
        {replaced(good, "\"card\":\"HQ\"", "\"card\":\"HJ\""), "not the top card of its stack"},
        {replaced(good, "\"player\":2", "\"player\":1"), "not of the player whose turn it was"},
        {replaced(good, "\"starter\":\"DK\"", "\"starter\":\"SA\""), "a card twice"},
        {replaced(good, "\"starter\":\"DK\"", "\"starter\":\"XX\""), "no card code"},
        {replaced(good, "\"mode\":\"computer\"", "\"mode\":\"arcade\""), "of no kind this game knows"},
        {replaced(good, "\"name\":\"Ann\"", "\"name\":\"" + std::string(100, 'a') + "\""), "too long"},
        {good + std::string(records::maxMatchRecordBytes, ' '), "larger than a match record can be"},
    };
    for (const Case& c : cases) {
        const records::MatchRecordRead read = records::decodeMatchRecord(c.text);
        EXPECT_FALSE(read.record) << c.reason;
        EXPECT_NE(read.problem.find(c.reason), std::string::npos) << "said: " << read.problem;
    }
}

TEST(MatchRecord, TheShelfKeepsTheNewestUpToItsBoundAndNothingElseOfItsFolder) {
    const fs::path folder = freshFolder("bound");
    fs::create_directories(folder);
    std::ofstream(folder / "notes.txt") << "mine";
    const auto shelf = records::folderShelf(folder, 3);
    engine::Random random(5);
    std::vector<std::string> written;
    for (int second = 10; second < 15; ++second) {
        // The names differ in their seconds, 10 to 14, so the order of writing is also the order
        // of age.
        const std::string name = records::newMatchName("2027-01-04T20:56:" + std::to_string(second) + "Z", random);
        ASSERT_TRUE(records::isMatchName(name)) << name;
        ASSERT_EQ(shelf->write(name, "{}"), "");
        written.push_back(name);
    }
    // Five records against a bound of 3: the two oldest go, and their names are returned. They
    // were still there to prune, so writing alone does not enforce the bound.
    EXPECT_EQ(records::pruneShelf(*shelf), (std::vector<std::string>{written[0], written[1]}));
    EXPECT_EQ(shelf->names(), (std::vector<std::string>{written[2], written[3], written[4]}));
    EXPECT_TRUE(fs::exists(folder / "notes.txt"));
    // A write killed midway leaves its temporary; only such temporaries are cleared.
    std::ofstream(folder / (written[4] + ".tmp-a1b2c3d4e5")) << "{\"ver";
    // The same ending as the temporary above, but what precedes it is no match name, so it must
    // survive.
    std::ofstream(folder / "notes.txt.tmp-a1b2c3d4e5") << "mine too";
    EXPECT_EQ(records::removeUnfinishedWrites(folder), 1);
    EXPECT_TRUE(fs::exists(folder / "notes.txt.tmp-a1b2c3d4e5"));
    EXPECT_EQ(shelf->names().size(), 3u);
    EXPECT_FALSE(records::isMatchName("../prefs.json"));
    EXPECT_EQ(shelf->read("../prefs.json").outcome, engine::ProfileFileRead::Outcome::missing);
    fs::remove_all(folder);
}

TEST(MatchRecord, ADeviceThatStopsMidRoundLeavesTheRoundsBeforeIt) {
    const auto shelf = records::memoryShelf();
    engine::Log log({});
    const records::MatchRecord whole = handMadeRecord();
    records::MatchRecord start = whole;
    // The recorder starts without rounds, so any round found later came through its calls.
    start.rounds.clear();
    records::MatchRecorder recorder(*shelf, log, start, "20270104T205622Z-aaaaaa.json");
    const records::RoundRecord& round = whole.rounds[0];
    // Deals the round and places only its first cards; completing it is left to the caller, which
    // lets a round stop midway.
    const auto playRound = [&](std::size_t placements) {
        recorder.startRound(round.dealer, round.player1Stack, round.player2Stack, round.starter);
        for (std::size_t i = 0; i < placements; ++i)
            recorder.place(round.placements[i].player, round.placements[i].card, round.placements[i].cell);
    };
    playRound(10);
    EXPECT_TRUE(shelf->names().empty()) << "nothing is written before a round ends";
    // Starting again drops the 10 placements made before: the kept round has 24, not 34.
    playRound(24);  // the same deal again, as a restarted round would be
    recorder.completeRound(10, 12, 10, 12);
    playRound(5);  // the device stops here
    const records::MatchRecord kept = decodedOnly(*shelf);
    ASSERT_EQ(kept.rounds.size(), 1u);
    EXPECT_EQ(kept.rounds[0].placements.size(), 24u);
    EXPECT_EQ(kept.end, records::MatchEnd::playing);

    // The opponent left, then the win was claimed: the claim says more.
    recorder.finish(records::MatchEnd::left, 0, 2);
    recorder.finish(records::MatchEnd::claimed, 1);
    // A later leaving must not replace the claim: the winner stays 1 and does not fall back to 0.
    recorder.finish(records::MatchEnd::left, 0, 1);
    const records::MatchRecord ended = decodedOnly(*shelf);
    EXPECT_EQ(ended.end, records::MatchEnd::claimed);
    EXPECT_EQ(ended.winner, 1);
    EXPECT_EQ(ended.rounds.size(), 2u) << "the round cut off is kept as it stood";
    EXPECT_EQ(ended.rounds[1].placements.size(), 5u);
}

}  // namespace
