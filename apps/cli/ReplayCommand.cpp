// replay: a kept match, placement by placement: each board as it stood once the card was laid, the round's
// scores at its end, and how the match ended.

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>
#include <string>

#include "apps/cli/Command.h"
#include "apps/cli/Messages.h"
#include "apps/cli/RecordFile.h"
#include "records/MatchBoards.h"

namespace cli {
namespace {

// Nothing goes to stdout until the record has been read and decoded, so a refused file leaves
// stdout empty and is answered on stderr.
int replay(const std::string& file) {
    const records::MatchRecordRead read = readRecordFile(file);
    if (!read.record) {
        std::cerr << "pellandry-cli replay: " << shownInput(file) << " is no match record: " << read.problem << "\n";
        return EXIT_USAGE;
    }
    const records::MatchRecord& record = *read.record;
    const auto name = [&](std::int32_t player) { return shownName(record.playerRecord(player).name); };
    std::cout << "Match of " << record.started << " (" << records::modeName(record.mode) << "): " << name(1)
              << " against " << name(2) << "\n";
    for (std::size_t r = 0; r < record.rounds.size(); ++r) {
        const records::RoundRecord& round = record.rounds[r];
        std::cout << "\nRound " << r + 1 << ", dealt by " << name(round.dealer) << "\n"
                  << records::boardText(records::boardAfter(round, 0));
        // boardAfter takes a count of placements, not an index, so the board that shows placement
        // p is the one after p + 1: for p = 0 the heading is "1." and the count is 1. The count 0
        // above gives the board before the first placement.
        for (std::size_t p = 0; p < round.placements.size(); ++p) {
            const records::PlacementRecord& placement = round.placements[p];
            std::cout << "\n" << p + 1 << ". " << name(placement.player) << " plays " << placement.card << " on "
                      << cellWords(placement.cell) << "\n"
                      << records::boardText(records::boardAfter(round, p + 1), placement.cell);
        }
        // A round that was not played out has no end scores to print; the placements it does have
        // are still shown above.
        if (round.complete)
            std::cout << "\nRound " << r + 1 << ": " << name(1) << " " << round.player1Score << ", " << name(2) << " "
                      << round.player2Score << "; totals " << round.player1Total << " to " << round.player2Total << "\n";
    }
    std::cout << "\n" << records::resultText(record) << ": " << record.totalOf(1) << " to " << record.totalOf(2) << "\n";
    return 0;
}

}  // namespace

Command addReplayCommand(CLI::App& parent) {
    CLI::App* app = parent.add_subcommand("replay", "Print a kept match placement by placement");
    // The parser writes the argument here after this function has returned, and the callback reads
    // it later still. The shared pointer captured by the callback keeps the string alive for both,
    // so the returned Command must outlive the parse.
    const auto file = std::make_shared<std::string>();
    app->add_option("FILE", *file, "A match record (PROFILE/matches/*.json, or --record of simulate or online)")
        ->required();
    return {app, [file]() -> int { return replay(*file); }};
}

}  // namespace cli
