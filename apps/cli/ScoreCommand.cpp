// score: the record and total of one hand given on the command line, or of one hand per line of stdin.

#include <CLI/CLI.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/cli/Command.h"
#include "apps/cli/HandInput.h"
#include "apps/cli/ScoreFormat.h"
#include "cards/Scoring.h"

namespace cli {
namespace {

constexpr const char* FOOTER = R"(Card codes are a suit letter (S, C, D, H) followed by a value (A, 2-10, J, Q, K),
exactly and in upper case: SA, H10, DQ. A code that is not one of the 52, a code given twice, or more than five
codes is refused with exit status 2 and a message on stderr.

With - in place of the codes, hands are read from stdin, one per line, codes separated by blanks. A blank line
is the empty hand and scores all zeros, so output line N (with --json) always answers input line N; without
--json the records are separated by blank lines. Reading stops at the first line that is no hand: the hands
before it are printed, that line is reported with its number on stderr, and the exit status is 2. A closed
stdin is reported on stderr with exit status 1.)";

// The words as typed; a "-" among them is still in codes and is dealt with only when the command
// runs.
struct ScoreOptions {
    bool json = false;
    std::vector<std::string> codes;
};

// Expects a hand that findHandError has already let through, as both callers make sure. It appends
// instead of printing, so that the stdin path can gather many records into one write.
void appendScore(std::string& out, const std::vector<std::string>& hand, bool json) {
    const cards::Scoring::HandScore score = cards::Scoring::calculateHand(hand);
    if (json) {
        appendScoreJson(out, score);
    } else {
        appendScoreText(out, score);
    }
}

// Empties the text once written, so that the caller can go on filling the same buffer. The count
// fwrite returns is not looked at: a failed write leaves stdout's error flag set, which the stdin
// loop and main's final check both test.
void writeOut(std::string& out) {
    std::fwrite(out.data(), 1, out.size(), stdout);
    out.clear();
}

int scoreArguments(const ScoreOptions& options) {
    // The codes make up a single hand, so one bad code refuses them all before anything is
    // printed.
    if (const auto error = findHandError(options.codes)) {
        std::cerr << "pellandry-cli score: " << *error << "\n";
        return EXIT_USAGE;
    }
    std::string out;
    appendScore(out, options.codes, options.json);
    writeOut(out);
    return 0;
}

// A closed stdin (or a directory in its place) reads as no line at all, which would pass for an empty input.
std::optional<std::string> stdinUnreadable() {
    // fstat on descriptor 0 fails when nothing is open there, which a read through std::cin could
    // not tell from the end of the input.
    struct stat info {};
    if (fstat(0, &info) != 0) return "standard input is closed";
    if (S_ISDIR(info.st_mode)) return "standard input is a directory";
    return std::nullopt;
}

int scoreLinesOfStdin(bool json) {
    if (const auto problem = stdinUnreadable()) {
        std::cerr << "pellandry-cli score: cannot read the hands: " << *problem << "\n";
        return EXIT_FAILED;
    }
    // Lets std::cin read through its own buffer, which is much faster for many short lines. It has
    // to come before the first read; the records are unaffected, since they go out through fwrite
    // and not std::cout.
    std::ios::sync_with_stdio(false);
    // 65536 bytes: the records are gathered up to about this size, so that a long input costs few
    // writes instead of one for each hand.
    constexpr std::size_t flushSize = 1 << 16;
    std::string out;
    std::string line;
    std::vector<std::string> hand;
    for (long number = 1; std::getline(std::cin, line); ++number) {
        splitWords(line, hand);
        if (const auto error = findHandError(hand)) {
            // The hands before the bad line go out, and are flushed, before the message, so that
            // where both streams end up in one place the message comes last.
            writeOut(out);
            std::fflush(stdout);
            std::cerr << "pellandry-cli score: line " << number << ": " << *error << "\n";
            return EXIT_USAGE;
        }
        // The separator goes in front of each record but the first, so no blank line follows the
        // last one. JSON objects need none, being one to a line.
        if (!json && number > 1) out += '\n';
        appendScore(out, hand, json);
        if (out.size() >= flushSize) writeOut(out);
        // Nobody reads the rest (a full disk, a closed pipe): main reports the failed output.
        if (std::ferror(stdout) != 0) return 0;
    }
    writeOut(out);
    return 0;
}

}  // namespace

Command addScoreCommand(CLI::App& parent) {
    CLI::App* app =
        parent.add_subcommand("score", "Score a cribbage hand of up to five card codes, or one per line of stdin");
    app->footer(FOOTER);
    const auto options = std::make_shared<ScoreOptions>();
    app->add_flag("--json", options->json,
                  "Print {\"pairs\":..,\"total\":..} on one line instead of one field per line");
    app->add_option("codes", options->codes, "Up to five card codes, or - to read hands from stdin")
        ->required();

    return {app, [options]() -> int {
                const auto& codes = options->codes;
                // A "-" anywhere among the words rules out scoring them as codes. Alone it selects
                // stdin; with others, as in "- SA", the command is refused, since neither reading
                // would use all that was typed.
                if (std::find(codes.begin(), codes.end(), "-") == codes.end()) return scoreArguments(*options);
                if (codes.size() == 1) return scoreLinesOfStdin(options->json);
                std::cerr << "pellandry-cli score: - reads the hands from stdin and takes no codes beside it\n";
                return EXIT_USAGE;
            }};
}

}  // namespace cli
