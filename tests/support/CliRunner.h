#pragma once
// Runs pellandry-cli (its path comes in PELLANDRY_CLI_PATH) with arguments and standard input, and
// hands back its exit status and what it printed on each stream.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace test {

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// `arguments` goes to the shell as it stands; the tests keep to words that need no quoting.
inline CliRun runCli(const std::string& arguments, const std::string& input = "") {
    std::string directory = std::filesystem::path(::testing::TempDir()) / "pellandry-cli-XXXXXX";
    if (mkdtemp(directory.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a directory under " << ::testing::TempDir();
        return {};
    }
    const std::filesystem::path in = std::filesystem::path(directory) / "in";
    const std::filesystem::path out = std::filesystem::path(directory) / "out";
    const std::filesystem::path err = std::filesystem::path(directory) / "err";
    std::ofstream(in, std::ios::binary) << input;

    const std::string command = std::string("'") + PELLANDRY_CLI_PATH + "' " + arguments + " <'" + in.string() +
                                "' >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    CliRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readFile(out);
    run.err = readFile(err);
    std::filesystem::remove_all(directory);
    return run;
}

}  // namespace test
