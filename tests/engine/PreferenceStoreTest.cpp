/*
 * Checks how preferences survive on disk: each test prepares a profile directory, starts an App on
 * it and reads back values, log lines and files. The file is read when the App starts, and a set
 * value is written at once, so a second App on the same directory sees it even while the first
 * still lives. A file that cannot be used is renamed to an unreadable- name and the store starts
 * empty. One with only some bad entries is still read, and its original is kept under an original-
 * name when a save replaces it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

#include "engine/App.h"
#include "engine/ProfileFile.h"
#include "tests/support/ProfileDir.h"

namespace fs = std::filesystem;

namespace {

using test::ProfileDir;

TEST(PreferenceStore, DefaultsForAbsentKeysAndForTheOtherKindOfValue) {
    engine::App app(ProfileDir().options());
    auto& prefs = app.prefs();
    EXPECT_EQ(prefs.getInt("numPlayers"), 0);
    EXPECT_EQ(prefs.getInt("computerDifficulty", 1), 1);
    EXPECT_EQ(prefs.getString("player1Name"), "");
    prefs.setString("player1Name", "Ada");
    // The key exists but holds a text, so getInt gives the caller's default and does not try to
    // convert it.
    EXPECT_EQ(prefs.getInt("player1Name", 5), 5);
}

TEST(PreferenceStore, SurvivesARestartOfTheDevice) {
    ProfileDir dir;
    {
        engine::App app(dir.options());
        app.prefs().setInt("totalGameCount", 4);
        app.prefs().setString("player1Name", "Zoë \"Z\"");
        // The same key is set a second time, so the restart has to find the later value, 5.
        app.prefs().setInt("totalGameCount", 5);
    }
    engine::App again(dir.options());
    EXPECT_EQ(again.prefs().getInt("totalGameCount"), 5);
    EXPECT_EQ(again.prefs().getString("player1Name"), "Zoë \"Z\"");
    EXPECT_TRUE(dir.filesStartingWith("prefs.json.tmp").empty()) << "the temporary file was renamed into place";
}

TEST(PreferenceStore, ACorruptFileIsKeptAsideAndTheStoreStartsFromDefaults) {
    ProfileDir dir;
    { std::ofstream(dir.path / "prefs.json") << "{\"totalGameCount\": 12, \"player1"; }
    engine::App app(dir.options());
    EXPECT_EQ(app.prefs().getInt("totalGameCount"), 0);
    const auto aside = dir.filesStartingWith("prefs.json.unreadable-");
    // Fatal, because aside[0] is read next.
    ASSERT_EQ(aside.size(), 1u);
    std::ifstream kept(aside[0]);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "{\"totalGameCount\": 12, \"player1");
    ASSERT_FALSE(app.log().lines().empty());
    EXPECT_NE(app.log().lines().back().find("kept it as"), std::string::npos) << app.log().lines().back();

    // With the broken file moved away, saving works again under the usual name.
    app.prefs().setInt("totalGameCount", 1);
    engine::App again(dir.options());
    EXPECT_EQ(again.prefs().getInt("totalGameCount"), 1);
}

// The numbers sit on both sides of the 32-bit limits: 2147483647 is read and 2147483648 is not.
// 18446744073709551615 has all 64 bits set and would turn into -1 if it were simply narrowed. A
// fraction is not cut to 1, nor is true read as 1.
TEST(PreferenceStore, EntriesOfAnUnknownKindAreSkippedAndTheOriginalKept) {
    ProfileDir dir;
    const std::string original = R"({"onlineWins": 3, "odd": [1, 2], "big": 9999999999, "wrapsToMinusOne": 18446744073709551615,
        "justAbove": 2147483648, "justBelow": -2147483649, "fraction": 1.5, "flag": true, "nothing": null,
        "highest": 2147483647, "lowest": -2147483648})";
    { std::ofstream(dir.path / "prefs.json") << original; }
    engine::App app(dir.options());
    EXPECT_EQ(app.prefs().getInt("onlineWins"), 3);
    EXPECT_EQ(app.prefs().getInt("highest"), 2147483647);
    EXPECT_EQ(app.prefs().getInt("lowest"), -2147483648);
    for (const char* key : {"odd", "big", "wrapsToMinusOne", "justAbove", "justBelow", "fraction", "flag", "nothing"}) {
        EXPECT_FALSE(app.prefs().hasKey(key)) << key;
        EXPECT_EQ(app.prefs().getInt(key, 7), 7) << key << " reads as its default";
        const std::string warning = std::string("warning: Preference \"") + key + "\" in " +
                                    (dir.path / "prefs.json").string() +
                                    " is neither a 32-bit integer nor a text; it is ignored";
        EXPECT_TRUE(app.log().contains(warning)) << warning;
    }
    // This save rewrites the file without the eight skipped entries, so the old file has to be
    // kept first.
    app.prefs().setInt("onlineWins", 4);
    const auto kept = dir.filesStartingWith("prefs.json.original-");
    ASSERT_EQ(kept.size(), 1u) << "nothing of the old file is lost";
    std::ifstream copy(kept[0]);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), original);

    engine::App again(dir.options());
    EXPECT_EQ(again.prefs().getInt("onlineWins"), 4);
    EXPECT_FALSE(again.prefs().hasKey("wrapsToMinusOne"));
}

TEST(PreferenceStore, ATextThatIsNoUtf8IsSavedWithTheRest) {
    ProfileDir dir;
    {
        engine::App app(dir.options());
        // 0xC3 opens a two-byte character whose second byte is absent. The save replaces it with
        // U+FFFD, the bytes EF BF BD expected below, so the other value is saved too.
        app.prefs().setString("player1Name", std::string("Zo\xC3", 3));  // cut inside a character
        app.prefs().setInt("totalGameCount", 2);
    }
    engine::App again(dir.options());
    EXPECT_EQ(again.prefs().getInt("totalGameCount"), 2);
    EXPECT_EQ(again.prefs().getString("player1Name"), "Zo\xEF\xBF\xBD");
}

// What a hostile or broken profile can put at the name: each is set aside, never read without end nor waited on.
TEST(PreferenceStore, AFileThatIsNoRegularFileOrTooLargeIsSetAsideUnread) {
    const std::string small = R"({"totalGameCount": 12})";
    struct Case {
        const char* what;
        // Returns void, as an ASSERT inside it requires, and is a plain function pointer, so the
        // lambdas may not capture anything.
        void (*make)(const fs::path& file, const std::string& small);
        const char* reason;
    };
    const Case cases[] = {
        {"a link to an endless device",
         [](const fs::path& file, const std::string&) { fs::create_symlink("/dev/zero", file); },
         "it is not a regular file"},
        {"a pipe no one writes to",
         [](const fs::path& file, const std::string&) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
         "it is not a regular file"},
        {"a file one byte past the cap",
         [](const fs::path& file, const std::string& text) {
             // The text is 22 bytes and the padding is cap + 1 - 22, which gives cap + 1 in all.
             // Spaces after the object are still valid JSON, so only the size can cause the
             // refusal.
             std::ofstream(file) << text << std::string(engine::maxProfileFileBytes + 1 - text.size(), ' ');
         },
         "it is larger than 1 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProfileDir dir;
        c.make(dir.path / "prefs.json", small);
        engine::App app(dir.options());
        EXPECT_EQ(app.prefs().getInt("totalGameCount"), 0);
        EXPECT_EQ(dir.filesStartingWith("prefs.json.unreadable-").size(), 1u);
        // symlink_status looks at the name itself; a plain exists() would follow a link to its
        // target. The check has to come before the next setInt, which creates the file anew.
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path / "prefs.json")));
        ASSERT_FALSE(app.log().lines().empty());
        EXPECT_NE(app.log().lines().back().find(std::string("cannot be used because ") + c.reason + "; kept it as"),
                  std::string::npos)
            << app.log().lines().back();
        app.prefs().setInt("totalGameCount", 1);
        EXPECT_EQ(engine::App(dir.options()).prefs().getInt("totalGameCount"), 1) << "a regular file takes its place";
    }

    // The other side of the limit: the same text padded to exactly the cap.
    ProfileDir dir;
    { std::ofstream(dir.path / "prefs.json") << small << std::string(engine::maxProfileFileBytes - small.size(), ' '); }
    EXPECT_EQ(engine::App(dir.options()).prefs().getInt("totalGameCount"), 12) << "a file of the cap exactly is read";
}

TEST(PreferenceStore, ABadByteCostsOnlyItsOwnEntry) {
    ProfileDir dir;
    // A name cut inside a character, a key with a stray byte, and a text that holds a noncharacter of its own
    // (the kind the loader may use to mark bad bytes: it must come through as it was).
    const std::string original = "{\"onlineWins\": 3, \"player1Name\": \"Zo\xC3\", \"bad\xFFkey\": 1, "
                                 "\"player2Name\": \"Bo\xEF\xB7\x90\", \"totalGameCount\": 9}";
    { std::ofstream(dir.path / "prefs.json", std::ios::binary) << original; }
    engine::App app(dir.options());
    EXPECT_EQ(app.prefs().getInt("onlineWins"), 3);
    EXPECT_EQ(app.prefs().getInt("totalGameCount"), 9);
    // EF B7 90 is U+FDD0, a noncharacter but well-formed UTF-8, so it has to come back unchanged.
    EXPECT_EQ(app.prefs().getString("player2Name"), "Bo\xEF\xB7\x90");
    EXPECT_EQ(app.prefs().getString("player1Name", "Player 1"), "Player 1");
    const std::string where = " in " + (dir.path / "prefs.json").string() + " holds bytes that are not UTF-8 text; it is ignored";
    EXPECT_TRUE(app.log().contains("warning: Preference \"player1Name\"" + where));
    // The stray 0xFF of the key shows up as U+FFFD in the message, which keeps the log itself
    // valid text.
    EXPECT_TRUE(app.log().contains("warning: Preference \"bad\xEF\xBF\xBDkey\"" + where));
    // Bad bytes inside an entry do not make the whole file unreadable, so it is not set aside.
    EXPECT_TRUE(dir.filesStartingWith("prefs.json.unreadable-").empty());

    app.prefs().setInt("onlineWins", 4);
    const auto kept = dir.filesStartingWith("prefs.json.original-");
    ASSERT_EQ(kept.size(), 1u) << "the name as it was is not lost";
    std::ifstream copy(kept[0], std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), original);
    EXPECT_EQ(engine::App(dir.options()).prefs().getInt("totalGameCount"), 9);
}

// What is cleared is a regular file named prefs.json.tmp- plus exactly ten lowercase letters or
// digits. The other names each miss by one thing: no suffix, 5 or 11 characters, capitals, another
// file's temporary, or a file set aside.
TEST(PreferenceStore, TemporariesOfKilledSavesAreClearedAtStartAndNothingElse) {
    ProfileDir dir;
    const char* stale[] = {"prefs.json.tmp-abcdefghij", "prefs.json.tmp-0123456789"};
    const char* others[] = {"prefs.json.tmp", "prefs.json.tmp-short", "prefs.json.tmp-ABCDEFGHIJ",
                            "prefs.json.tmp-abcdefghijk", "analytics.jsonl.tmp-abcdefghij", "prefs.json.unreadable-1"};
    for (const char* name : stale) std::ofstream(dir.path / name) << "{\"half";
    for (const char* name : others) std::ofstream(dir.path / name) << "kept";
    // The name fits the pattern, but it is a directory, so it stays and is not counted in the 2 of
    // the log line.
    fs::create_directory(dir.path / "prefs.json.tmp-zzzzzzzzzz");
    { std::ofstream(dir.path / "prefs.json") << R"({"totalGameCount": 2})"; }

    engine::App app(dir.options());
    EXPECT_EQ(app.prefs().getInt("totalGameCount"), 2);
    for (const char* name : stale) EXPECT_FALSE(fs::exists(dir.path / name)) << name;
    for (const char* name : others) EXPECT_TRUE(fs::exists(dir.path / name)) << name;
    EXPECT_TRUE(fs::is_directory(dir.path / "prefs.json.tmp-zzzzzzzzzz"));
    EXPECT_TRUE(app.log().contains("Removed 2 temporary preferences files left by saves that did not finish"));
}

}  // namespace
