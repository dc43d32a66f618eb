// pellandry-cli simulate --record, replay and review: the records a simulation keeps, read back as boards
// and as the expert's verdicts, the same each time; what is no record is refused with its reason.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/support/CliRunner.h"

namespace {

namespace fs = std::filesystem;
using test::CliRun;
using test::runCli;

// Counts overlapping matches too, because each search resumes one character after the last hit:
// "aa" is found twice in "aaa".
std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Keeps a fresh two-game recording for the length of one test. The process id in the folder name
// keeps test processes running at once apart, and clearing the folder first stops leftovers from
// adding to the file count.
struct Kept {
    fs::path folder = fs::temp_directory_path() / ("pellandry-cli-records-" + std::to_string(::getpid()));
    Kept() {
        fs::remove_all(folder);
        const CliRun run = runCli("simulate --games 2 --p1 normal --p2 expert --expert-strength 1 --seed 9 --record " +
                                  folder.string());
        // A fatal ASSERT cannot be used in a constructor, so after a failed simulation the test
        // body still runs and has to check the folder itself.
        EXPECT_EQ(run.status, 0) << run.err;
    }
    ~Kept() { fs::remove_all(folder); }
    // Directory iteration has no specified order, so the paths are sorted to give the same file at
    // each call. An empty folder makes at(0) throw.
    fs::path first() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files.at(0);
    }
};

TEST(CliMatchRecord, ASimulatedMatchIsReplayedBoardByBoardAndReviewedTheSameEachTime) {
    const Kept kept;
    ASSERT_EQ(std::distance(fs::directory_iterator(kept.folder), fs::directory_iterator{}), 2);
    const std::string file = kept.first().string();

    const CliRun replay = runCli("replay " + file);
    ASSERT_EQ(replay.status, 0) << replay.err;
    const std::size_t rounds = countOf(replay.out, "\nRound ") / 2;  // each round's heading and its scores
    // Without this floor a replay that printed no rounds would pass the next check as 0 == 24 * 0.
    EXPECT_GE(rounds, 3u);
    // The board has 25 cells and the starter fills one, which leaves 24 plays a round: 72 for
    // three rounds.
    EXPECT_EQ(countOf(replay.out, " plays "), 24 * rounds);
    EXPECT_NE(replay.out.find("(simulation): Player 1 against Computer"), std::string::npos) << replay.out.substr(0, 200);
    EXPECT_NE(replay.out.find("won: "), std::string::npos) << "the end is said last";

    const CliRun review = runCli("review --json " + file);
    ASSERT_EQ(review.status, 0) << review.err;
    const nlohmann::json verdicts = nlohmann::json::parse(review.out);
    EXPECT_EQ(verdicts["thresholds"]["mistake"], 3.5);
    // Ties the two commands together: the review must judge as many rounds as the replay printed
    // from the same file.
    ASSERT_EQ(verdicts["rounds"].size(), rounds);
    EXPECT_EQ(verdicts["rounds"][0]["placements"].size(), 24u);
    EXPECT_GT(verdicts["summary"]["player1"]["givenAway"].get<double>(),
              verdicts["summary"]["player2"]["givenAway"].get<double>())
        << "normal gives away more than the expert";
    EXPECT_EQ(runCli("review --json " + file).out, review.out) << "the verdicts are the same each time";

    // Kept in the file, they are read back as they are.
    ASSERT_EQ(runCli("review --save --json " + file).status, 0);
    std::ifstream in(file);
    std::stringstream saved;
    saved << in.rdbuf();
    EXPECT_NE(saved.str().find("\"reviewed\":true"), std::string::npos);
    // Compared with the output from before the save, so a verdict that lost digits or changed on
    // its way through the file would show here.
    EXPECT_EQ(runCli("review --json " + file).out, review.out);
    const CliRun text = runCli("review " + file);
    EXPECT_NE(text.out.find("Match\n  Player 1: "), std::string::npos) << text.out.substr(0, 300);
}

TEST(CliMatchRecord, WhatIsNoRecordIsRefusedWithItsReason) {
    const fs::path notes = fs::temp_directory_path() / ("pellandry-cli-notes-" + std::to_string(::getpid()));
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // first run reads it. It is valid JSON, which leaves the version as the reason for refusal.
    std::ofstream(notes) << "{\"version\": 3}";
    struct Case {
        std::string arguments;
        std::string said;
    };
    // /dev/zero has no end: a reader that did not check the kind of file first would never finish.
    const std::vector<Case> cases{
        {"replay " + notes.string(), "is no match record: it is of version 3, which this game cannot read"},
        {"review " + notes.string(), "is no match record: it is of version 3"},
        {"replay /no/such/record.json", "is no match record: there is no such file"},
        {"review /dev/zero", "is no match record: it is not a regular file"},
    };
    for (const Case& c : cases) {
        const CliRun run = runCli(c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.arguments << ": " << run.err;
        EXPECT_EQ(run.out, "");
    }
    fs::remove(notes);
}

}  // namespace
