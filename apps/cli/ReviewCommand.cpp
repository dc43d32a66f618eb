// review: the expert's verdict on every placement of a kept match, with what each player gave away per
// round and over the match. A record reviewed before keeps its verdicts; --save keeps new ones in the file.

#include <CLI/CLI.hpp>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "apps/cli/Command.h"
#include "apps/cli/Messages.h"
#include "apps/cli/RecordFile.h"
#include "engine/AtomicFile.h"
#include "records/MatchRecordJson.h"
#include "review/MatchReview.h"

namespace cli {
namespace {

// Filled in by the parser and read by the callback, which share one instance.
struct ReviewOptions {
    std::string file;
    bool json = false;
    bool save = false;
};

// Rounds to two decimals: 1.238 gives "1.24" and 2 gives "2.00". The help text, the text output
// and the JSON summaries all take their figures from here, so they agree in form.
std::string points(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The number of placements is left out of these words; only the JSON summary gives it.
std::string summaryWords(const review::PlayerSummary& summary) {
    return points(summary.givenAway) + " given away; " + std::to_string(summary.inaccuracies) + " inaccuracies, " +
           std::to_string(summary.mistakes) + " mistakes, " + std::to_string(summary.blunders) + " blunders";
}

nlohmann::ordered_json summaryJson(const review::Summary& summary) {
    const auto player = [](const review::PlayerSummary& of) {
        // Going to text and back rounds the sum to two decimals: 0.30000000000000004 becomes
        // "0.30" and is then written as 0.3, without the tail of digits that adding doubles leaves
        // behind.
        return nlohmann::ordered_json{{"givenAway", std::stod(points(of.givenAway))},
                                      {"placements", of.placements},
                                      {"inaccuracies", of.inaccuracies},
                                      {"mistakes", of.mistakes},
                                      {"blunders", of.blunders}};
    };
    return {{"player1", player(summary.player1)}, {"player2", player(summary.player2)}};
}

// Each placement must carry a verdict, because the optional is dereferenced without a test;
// reviewFile passes only what reviewMatch returned. A placement's cost is written unrounded while
// givenAway in the summaries is rounded, so costs added up by a script can differ slightly from
// the summary.
void printJson(const records::MatchRecord& record) {
    // The ordered kind of JSON object keeps the fields in the order they are written here instead
    // of sorting them by name.
    nlohmann::ordered_json rounds = nlohmann::ordered_json::array();
    for (const records::RoundRecord& round : record.rounds) {
        nlohmann::ordered_json placements = nlohmann::ordered_json::array();
        for (const records::PlacementRecord& placement : round.placements)
            placements.push_back({{"player", placement.player},
                                  {"card", placement.card},
                                  {"cell", placement.cell},
                                  {"best", placement.verdict->bestCell},
                                  {"cost", placement.verdict->cost},
                                  {"mark", records::markName(placement.verdict->mark)}});
        rounds.push_back({{"placements", std::move(placements)}, {"summary", summaryJson(review::summaryOf(round))}});
    }
    // The thresholds go into the output beside the verdicts, so that a script can tell where each
    // mark begins without knowing the values built into the program.
    const nlohmann::ordered_json object{
        {"thresholds",
         {{"inaccuracy", review::thresholds.inaccuracy},
          {"mistake", review::thresholds.mistake},
          {"blunder", review::thresholds.blunder}}},
        {"rounds", std::move(rounds)},
        {"summary", summaryJson(review::summaryOf(record))}};
    // An indent of -1 keeps the object on one line. The replace handler writes a substitute
    // character for bytes that are not valid UTF-8, where the default handler would throw.
    std::cout << object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
}

// Has the same precondition as printJson: a verdict on each placement. Costs are rounded through
// points here.
void printText(const records::MatchRecord& record) {
    const auto name = [&](std::int32_t player) { return shownName(record.playerRecord(player).name); };
    for (std::size_t r = 0; r < record.rounds.size(); ++r) {
        const records::RoundRecord& round = record.rounds[r];
        std::cout << "Round " << r + 1 << ", dealt by " << name(round.dealer) << "\n";
        for (std::size_t p = 0; p < round.placements.size(); ++p) {
            const records::PlacementRecord& placement = round.placements[p];
            const records::Verdict& verdict = *placement.verdict;
            std::cout << "  " << p + 1 << ". " << name(placement.player) << " " << placement.card << " on "
                      << cellWords(placement.cell);
            // The best cell and the cost are named only when the player chose another cell. The
            // mark below is tested by itself, so a line can show a better cell and yet no mark
            // when the loss was small.
            if (verdict.bestCell != placement.cell)
                std::cout << ": best " << cellWords(verdict.bestCell) << ", " << points(verdict.cost) << " given away";
            if (verdict.mark != records::Mark::good) std::cout << " (" << records::markName(verdict.mark) << ")";
            std::cout << "\n";
        }
        const review::Summary summary = review::summaryOf(round);
        std::cout << "  " << name(1) << ": " << summaryWords(summary.player1) << "\n"
                  << "  " << name(2) << ": " << summaryWords(summary.player2) << "\n";
    }
    const review::Summary summary = review::summaryOf(record);
    std::cout << "Match\n  " << name(1) << ": " << summaryWords(summary.player1) << "\n  " << name(2) << ": "
              << summaryWords(summary.player2) << "\n";
}

int reviewFile(const ReviewOptions& options) {
    const records::MatchRecordRead read = readRecordFile(options.file);
    if (!read.record) {
        std::cerr << "pellandry-cli review: " << shownInput(options.file) << " is no match record: " << read.problem
                  << "\n";
        return EXIT_USAGE;
    }
    // Taken from the record as it was read: after reviewMatch the result has its verdicts either
    // way, and could no longer tell whether they are new.
    const bool fresh = !read.record->reviewed;
    const records::MatchRecord record = review::reviewMatch(*read.record);
    // A record that came with its verdicts is not rewritten, even with --save. Saving comes before
    // printing, so a failed write ends with EXIT_FAILED and no verdicts on stdout; an empty text
    // from the writer means success.
    if (options.save && fresh) {
        if (const std::string problem = engine::writeFileAtomically(options.file, records::encodeMatchRecord(record));
            !problem.empty()) {
            std::cerr << "pellandry-cli review: the verdicts were not kept: " << problem << "\n";
            return EXIT_FAILED;
        }
    }
    if (options.json) printJson(record);
    else printText(record);
    return 0;
}

}  // namespace

Command addReviewCommand(CLI::App& parent) {
    CLI::App* app = parent.add_subcommand("review", "The expert's verdict on every placement of a kept match");
    // The limits quoted in the help are read from review::thresholds, so the text follows when
    // those values change.
    app->footer("Each placement is judged with what its player could know, by the expert at full strength; the "
                "points it expects the placement to give away against the best cell mark it an inaccuracy (from " +
                points(review::thresholds.inaccuracy) + "), a mistake (from " + points(review::thresholds.mistake) +
                ") or a blunder (from " + points(review::thresholds.blunder) + "). The same record gets the same verdicts.");
    // Shared with the callback for the same reason as in the replay command: parsing and running
    // both happen after this function returns.
    const auto options = std::make_shared<ReviewOptions>();
    app->add_option("FILE", options->file, "A match record")->required();
    app->add_flag("--json", options->json, "Print one object with the thresholds, each round's verdicts and summaries");
    app->add_flag("--save", options->save, "Keep the verdicts in the record, so that they are not worked out again");
    return {app, [options]() -> int { return reviewFile(*options); }};
}

}  // namespace cli
