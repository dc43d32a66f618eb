// The menu screen's Matches in a real window: a kept match listed, opened and stepped through by the
// buttons and the arrow keys, reviewed while the window goes on drawing, and exported to a file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "GameSession.h"
#include "Layout.h"
#include "Looks.h"
#include "XSession.h"
#include "matches/MatchSimulation.h"
#include "records/MatchRecordJson.h"
#include "records/MatchShelf.h"
#include "tests/support/SimulatedRecord.h"

namespace test {
namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

const fs::path artefacts = windowArtefacts();

std::string textOf(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits for a file to hold a text.
bool fileSays(const fs::path& file, const std::string& text, std::chrono::seconds limit) {
    const auto by = Clock::now() + limit;
    while (textOf(file).find(text) == std::string::npos && Clock::now() < by) std::this_thread::sleep_for(50ms);
    return textOf(file).find(text) != std::string::npos;
}

// The opening of a match between two computers, as the shelf keeps a match cut short: its first round's
// first eight placements, so that its review is short under the sanitizers too.
std::string keptMatch(const std::string& name) {
    matches::MatchSettings settings;
    settings.player1Difficulty = 1;
    settings.player2Difficulty = 3;
    settings.expertStrength = 1;
    settings.seed = 21;
    const std::string text = simulatedRecordText(settings, artefacts / "profiles" / (name + "-made"));
    records::MatchRecord record = openingOf(*records::decodeMatchRecord(text).record, 8);
    record.end = records::MatchEnd::left;
    record.winner = 0;
    record.leftBy = 1;
    return records::encodeMatchRecord(record);
}

TEST(MatchesWindow, AKeptMatchIsListedReplayedReviewedAndExported) {
    const std::string entry = "20270104T211036Z-dt2ndb.json";
    GameStart start{.width = 540, .height = 960};
    const std::string kept = keptMatch("matches");
    start.profileFiles.emplace_back(fs::path("matches") / entry, kept);
    // Seven older ones, so that the list has a second page to go to.
    for (int day = 1; day <= 7; ++day)
        start.profileFiles.emplace_back(fs::path("matches") / ("2026121" + std::to_string(day) + "T100000Z-aaaaaa.json"), kept);
    Session session("matches", start);
    ASSERT_TRUE(session.window) << "no game window within 30 s";
    const GameWindow& window = *session.window;
    const Layout menu = Layout::ofMenuScreen({"PlayButton", "MatchesButton", "MatchRow0", "MatchRow1", "MatchesCloseButton",
                                              "NewerMatchesButton", "OlderMatchesButton",
                                              "MatchViewBackButton", "NextButton", "ReviewButton", "ExportPathField",
                                              "ExportButton", "ReplayCell12", "QuitButton"});
    Image shot;
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return showsButton(s, window, menu["PlayButton"]); }, 10s, "menu", &shot));
    session.save(shot, "1-menu");
    EXPECT_TRUE(showsSecondaryButton(shot, window, menu["MatchesButton"]));

    window.tap(menu.centreOf("MatchesButton"));
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return showsButton(s, window, menu["MatchesCloseButton"]); }, 10s,
                                  "list", &shot));
    window.waitForStillness(3s, &shot);
    session.save(shot, "2-list");
    EXPECT_TRUE(showsSecondaryButton(shot, window, menu["MatchRow1"])) << "the kept matches have their rows";
    EXPECT_FALSE(showsSecondaryButton(shot, window, menu["NewerMatchesButton"])) << "Newer is greyed on the first page";
    EXPECT_TRUE(showsSecondaryButton(shot, window, menu["OlderMatchesButton"]));

    window.tap(menu.centreOf("MatchRow0"));
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return showsButton(s, window, menu["MatchViewBackButton"]); }, 10s,
                                  "replay", &shot));
    // The starter lies face up on the centre cell: mostly the card's light face.
    const auto lightFace = [&](const Image& s) {
        return s.shareOf(window.toWindow(menu["ReplayCell12"]), [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; });
    };
    EXPECT_GT(lightFace(shot), 0.4) << "no starter on the centre cell";
    window.tap(menu.centreOf("NextButton"));
    window.tap(menu.centreOf("NextButton"));
    window.keys({"Right", "Right"});
    window.waitForStillness(3s, &shot);
    session.save(shot, "3-four-placements");
    // On to the first court card, for the look of its name in the placement line.
    const std::vector<records::PlacementRecord> placements = records::decodeMatchRecord(kept).record->rounds[0].placements;
    const auto court = [](const std::string& card) { return std::string("JQK").find(card.back()) != std::string::npos; };
    for (std::size_t placed = 4; placed < placements.size() && !court(placements[placed - 1].card); ++placed)
        window.keys({"Right"});
    window.waitForStillness(3s, &shot);
    session.save(shot, "3-court-card");

    // The review goes on over frames; once made it is kept in the record in the profile.
    window.tap(menu.centreOf("ReviewButton"));
    EXPECT_TRUE(fileSays(session.profile / "matches" / entry, "\"reviewed\":true", 60s)) << "the review was not kept";
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return !showsButton(s, window, menu["ReviewButton"]); }, 10s,
                                  "reviewed", &shot));
    window.keys({"Right"});
    window.waitForStillness(3s, &shot);
    session.save(shot, "4-reviewed");

    const fs::path exported = artefacts / "logs" / "matches-exported.json";
    fs::remove(exported);
    window.tap(menu.centreOf("ExportPathField"));
    window.type(exported.string());
    window.tap(menu.centreOf("ExportButton"));
    ASSERT_TRUE(fileSays(exported, "\"reviewed\":true", 10s)) << "nothing was exported";
    EXPECT_TRUE(records::decodeMatchRecord(textOf(exported)).record);
    window.waitForStillness(3s, &shot);
    session.save(shot, "5-exported");

    window.tap(menu.centreOf("MatchViewBackButton"));
    window.tap(menu.centreOf("MatchesCloseButton"));
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return showsButton(s, window, menu["PlayButton"]); }, 10s, "back"));
    window.tap(menu.centreOf("QuitButton"));
    EXPECT_EQ(session.game->waitForExit(10s), std::optional<int>(0));
}

}  // namespace
}  // namespace test
