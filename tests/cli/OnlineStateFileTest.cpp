// `online --state FILE` checks the file before it connects: a file that is not a kept place of this room
// on this server is refused with a usage error that names what is wrong, and is left as it was.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/CliRunner.h"

namespace {

using test::CliRun;
using test::runCli;

// Nothing listens on port 1 of loopback: a run that got past the file would fail to connect instead.
constexpr const char* server = "ws://127.0.0.1:1";
const std::string token = "0123456789abcdef0123456789abcdef";

std::string record(const std::string& fields) { return "{" + fields + "}"; }

const std::string goodFields = R"("server":"ws://127.0.0.1:1","room":"ABCD","token":")" + token + R"(","lastSeq":12)";

class OnlineStateFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string made = std::filesystem::path(::testing::TempDir()) / "pellandry-state-XXXXXX";
        ASSERT_NE(mkdtemp(made.data()), nullptr);
        directory = made;
        file = directory / "bo.state";
    }
    void TearDown() override { std::filesystem::remove_all(directory); }

    CliRun runWith(const std::string& join = "ABCD", const std::string& at = server) {
        return runCli(std::string("online --server ") + at + " --join " + join + " --name Bo --state " + file.string());
    }

    std::filesystem::path directory;
    std::filesystem::path file;
};

TEST_F(OnlineStateFile, AFileThatIsNoKeptPlaceIsRefusedAndLeftAsItWas) {
    struct Case {
        std::string content;
        std::string named;  // what the message must say
    };
    const Case cases[] = {
        {"not json", "it is not JSON"},
        {std::string(5000, ' ') + record(goodFields), "larger than 4 KiB"},
        {"[1, 2]", "no JSON object"},
        {record(R"("server":"ws://127.0.0.1:1","room":"ABCD","lastSeq":12)"), "no \"token\""},
        {record(goodFields + R"(,"extra":1)"), "a field of another kind"},
        {record(R"("server":"http://127.0.0.1:1","room":"ABCD","token":")" + token + R"(","lastSeq":12)"),
         "\"server\" is no ws:// or wss:// address"},
        {record(R"("server":"ws://127.0.0.1:1","room":"abcd","token":")" + token + R"(","lastSeq":12)"),
         "\"room\" is no game code"},
        {record(R"("server":"ws://127.0.0.1:1","room":"ABCD","token":"0123","lastSeq":12)"),
         "\"token\" is not 32 hexadecimal digits"},
        {record(R"("server":"ws://127.0.0.1:1","room":"ABCD","token":")" + token + R"(","lastSeq":-1)"),
         "\"lastSeq\" is no event number"},
        {record(R"("server":"ws://127.0.0.1:1","room":"ABCD","token":")" + token + R"(","lastSeq":1.5)"),
         "\"lastSeq\" is no event number"},
        {record(R"("server":"ws://127.0.0.1:1","room":"ABCD","token":")" + token + R"(","lastSeq":9007199254740992)"),
         "\"lastSeq\" is no event number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        std::ofstream(file, std::ios::binary) << c.content;
        const CliRun run = runWith();
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("cannot use the state file '" + file.string() + "': " ), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("it is left as it is"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find(token), std::string::npos) << "the token is a secret";
        EXPECT_EQ(test::readFile(file), c.content);
    }
}

// A good file of another room or another relay would give the wrong place away, or none: refused too.
TEST_F(OnlineStateFile, AKeptPlaceOfAnotherRoomOrServerIsRefused) {
    std::ofstream(file, std::ios::binary) << record(goodFields);
    for (const auto& [join, at] : {std::pair{"WXYZ", server}, std::pair{"ABCD", "ws://127.0.0.1:2"}}) {
        SCOPED_TRACE(std::string(join) + " on " + at);
        const CliRun run = runWith(join, at);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("keeps a place in room ABCD on ws://127.0.0.1:1"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find(token), std::string::npos);
        EXPECT_EQ(test::readFile(file), record(goodFields));
    }
}

// The file is read and the place asked for: with no relay there, the run fails to connect (exit 1) and the
// file, whose place may still be kept, stays.
TEST_F(OnlineStateFile, AGoodFileGetsAsFarAsTheServerAndStays) {
    std::ofstream(file, std::ios::binary) << record(goodFields);
    const CliRun run = runWith("abcd");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("Unable to connect"), std::string::npos) << run.err;
    EXPECT_EQ(test::readFile(file), record(goodFields));
}

TEST(OnlineState, NeedsAJoin) {
    const CliRun run = runCli("online --server ws://127.0.0.1:1 --create --name Ada --state /tmp/x.state");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--join"), std::string::npos) << run.err;
}

}  // namespace
