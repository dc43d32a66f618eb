#include <gtest/gtest.h>

#include "tests/support/ProfileDir.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/App.h"
#include "services/Analytics.h"

namespace fs = std::filesystem;
using services::GameStartParameters;
using services::JsonLinesAnalytics;
using Lines = std::vector<std::string>;

namespace {

using test::ProfileDir;

Lines readLines(const fs::path& file) {
    std::ifstream in(file);
    Lines lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// [Analytics] One match as the match controller reports it, read back from the profile after each call.
TEST(Analytics, EachEventIsOneJsonLineOnDiskAsSoonAsItIsReported) {
    ProfileDir dir;
    engine::App app(dir.options());
    const fs::path file = services::analyticsFile(app.options().profileDirectory);
    ASSERT_EQ(file, dir.path / "analytics.jsonl");
    auto sink = std::make_shared<JsonLinesAnalytics>(file, app.log());
    app.provide<services::Analytics>(sink);

    services::Analytics& analytics = services::analytics(app);
    analytics.gameStart(GameStartParameters{-1, 2, false, app.platformName()});
    EXPECT_EQ(readLines(file).size(), 1u) << "the line is on disk before the next event";
    analytics.levelStart(1);
    analytics.levelComplete(1);
    analytics.levelStart(2);
    analytics.gameOver();

    const Lines expected{
        R"({"event":"gameStart","difficulty":-1,"numPlayers":2,"online":false,"platform":"Linux"})",
        R"({"event":"levelStart","levelIndex":1})",
        R"({"event":"levelComplete","levelIndex":1})",
        R"({"event":"levelStart","levelIndex":2})",
        R"({"event":"gameOver"})",
    };
    EXPECT_EQ(readLines(file), expected);
    EXPECT_EQ(sink->lines(), expected);

    // The next run of the device appends to the same file; its memory holds only its own events.
    JsonLinesAnalytics nextRun(file, app.log());
    nextRun.gameStart(GameStartParameters{2, 1, true, "Android"});
    EXPECT_EQ(nextRun.lines(),
              Lines{R"({"event":"gameStart","difficulty":2,"numPlayers":1,"online":true,"platform":"Android"})"});
    EXPECT_EQ(readLines(file).size(), expected.size() + 1);
    EXPECT_EQ(readLines(file).back(), nextRun.lines().back());
}

// [Analytics] Reporting never disturbs the game: failures are logged once and the events stay in memory.
TEST(Analytics, AFileThatCannotBeWrittenIsLoggedOnceAndNeverThrows) {
    ProfileDir dir;
    engine::App app(dir.options());
    { std::ofstream(dir.path / "notADirectory") << "x"; }
    JsonLinesAnalytics sink(dir.path / "notADirectory" / "analytics.jsonl", app.log());

    EXPECT_NO_THROW({
        sink.gameStart(GameStartParameters{1, 1, false, "Linux"});
        sink.levelStart(1);
        sink.gameOver();
    });
    EXPECT_EQ(sink.lines().size(), 3u);
    std::size_t failures = 0;
    for (const auto& line : app.log().lines())
        if (line.find("Cannot write analytics") != std::string::npos) ++failures;
    EXPECT_EQ(failures, 1u);

    // A platform name that is not valid UTF-8 still gives a line that parses.
    JsonLinesAnalytics memoryOnly({}, app.log());
    EXPECT_NO_THROW(memoryOnly.gameStart(GameStartParameters{1, 1, false, "Lin\xffux"}));
    ASSERT_EQ(memoryOnly.lines().size(), 1u);
    EXPECT_TRUE(nlohmann::json::accept(memoryOnly.lines()[0])) << memoryOnly.lines()[0];
    EXPECT_TRUE(services::analyticsFile({}).empty()) << "a device without a profile keeps analytics in memory";
}

}  // namespace
