// choose: the cell the computer would play for a card on a board given as text, with the value of every
// empty cell, as the game values them on the computer's turn.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "apps/cli/Command.h"
#include "apps/cli/Messages.h"
#include "apps/cli/Numbers.h"
#include "cards/CardCode.h"
#include "engine/Random.h"
#include "opponent/BoardText.h"
#include "opponent/MoveSelection.h"

namespace cli {
namespace {

// Turns a board, a card and a few settings into one move: addChooseCommand binds the options and
// their checks to a shared ChooseOptions, and after parsing the returned function runs choose on
// it. choose reads the board, refuses what can only be judged against the board, then has
// MoveSelection rate the table built from the cells and the remaining cards. The resulting Choice
// is printed by choiceJson or choiceText. choose dereferences the parsed seed and level without a
// test, so it relies on the option checks having run first.
constexpr const char* FOOTER = R"(The board lists the 25 cells in cell order (row = cell / 5, column = cell % 5), separated by commas,
each a card code or - for an empty cell. The cards still to come are the 52 codes less those on the board,
as in a game whose every placement has been confirmed. Player 1 scores the rows, player 2 the columns, and
the dealer the crib (cells 4, 8, 12, 16, 20).

A board that does not have 25 entries, holds a bad or repeated code or no empty cell, a card that already
lies on the board, or a player, dealer or difficulty out of range is refused with exit status 2 and a message
on stderr. Normal play draws a multiplier per cell and every level draws among the best cells; the expert
plays the round out many times with the unseen cards dealt at random, and its values are the mean margins
of its rollouts in hundredths of a point: --seed makes the draws repeat.)";

// The zeros for player and dealer do not get past the parser, since both options are required and
// limited to 1 or 2.
struct ChooseOptions {
    std::string board;
    std::string card;
    std::int32_t player = 0;
    std::int32_t dealer = 0;
    std::string difficulty;  // a number 0..3 or a name, checked by levelOf
    std::int32_t expertStrength = 5;
    std::string seed;  // empty: from the entropy source
    bool json = false;
};

// The level named by a number or a name, as simulate names them.
std::optional<std::int32_t> levelOf(const std::string& text) {
    static constexpr std::array<const char*, 4> names{"easy", "normal", "hard", "expert"};
    // The index is the level, so "2" and "hard" both give 2, while "02" and "Hard" match nothing.
    for (std::size_t level = 0; level < names.size(); ++level)
        if (text == names[level] || text == std::to_string(level)) return static_cast<std::int32_t>(level);
    return std::nullopt;
}

int refuse(const std::string& message) {
    std::cerr << "pellandry-cli choose: " << message << "\n";
    return EXIT_USAGE;
}

std::string joined(const std::vector<std::int32_t>& numbers, const char* separator) {
    std::string text;
    for (const std::int32_t number : numbers) {
        // No number turns into empty text, so an empty result means the first item: 3 and 7 with a
        // comma give 3,7, and an empty list gives an empty text.
        if (!text.empty()) text += separator;
        text += std::to_string(number);
    }
    return text;
}

// Only numbers and fixed text are written, so nothing needs escaping. Cell numbers are quoted as
// keys because JSON allows only strings there: cell 7 with value 130 becomes "7":130.
std::string choiceJson(const opponent::Choice& choice) {
    std::string out = "{\"cell\":" + std::to_string(choice.cell) + ",\"candidates\":[" +
                      joined(choice.candidates, ",") + "],\"values\":{";
    for (std::size_t i = 0; i < choice.values.size(); ++i) {
        if (i > 0) out += ',';
        out += '"' + std::to_string(choice.values[i].first) + "\":" + std::to_string(choice.values[i].second);
    }
    return out + "}}\n";
}

std::string choiceText(const opponent::Choice& choice) {
    std::string out = "cell: " + std::to_string(choice.cell) + "\ncandidates: " + joined(choice.candidates, " ") +
                      "\nvalues:\n";
    for (const auto& [cell, value] : choice.values)
        out += "  cell " + std::to_string(cell) + ": " + std::to_string(value) + "\n";
    return out;
}

int choose(const ChooseOptions& options) {
    auto parsed = opponent::parseBoardText(options.board);
    // The reader's error may quote any part of the board, so it is escaped and cut before
    // printing.
    if (const auto* error = std::get_if<std::string>(&parsed)) return refuse("--board: " + cleanedMessage(*error));
    const opponent::BoardFromText& board = std::get<opponent::BoardFromText>(parsed);
    if (!cards::isCardCode(options.card)) return refuse("--card: " + shownInput(options.card) + " is no card code");
    const auto onBoard = std::find(board.cells.begin(), board.cells.end(), options.card);
    // The iterator's distance from the start is the cell number: a match at index 7 is cell 7, in
    // row 1, column 2.
    if (onBoard != board.cells.end())
        return refuse("--card: " + options.card + " already lies on cell " +
                      std::to_string(onBoard - board.cells.begin()));
    // An empty string marks an empty cell; past this check the selection has at least one to
    // choose.
    if (std::none_of(board.cells.begin(), board.cells.end(), [](const std::string& code) { return code.empty(); }))
        return refuse("--board: no empty cell to play");

    // Seed 0 arrives as the text "0" and so counts as given. The dereference holds because
    // decimalIn has already put the text through parseDecimal.
    engine::Random random = options.seed.empty() ? engine::Random::fromEntropy() : engine::Random(*parseDecimal(options.seed));
    const opponent::Table table = opponent::tableOf(board.cells, board.remaining);
    opponent::HandDict hands;
    opponent::PotentialDict potentials;
    opponent::MoveSelection selection(table, hands, potentials);
    const opponent::Choice choice =
        selection.chooseSpace(options.card, options.player, options.dealer, *levelOf(options.difficulty), random,
                              options.expertStrength);
    std::cout << (options.json ? choiceJson(choice) : choiceText(choice));
    return 0;
}

}  // namespace

Command addChooseCommand(CLI::App& parent) {
    CLI::App* app = parent.add_subcommand("choose", "Rate the empty cells of a board for a card and pick one, as the computer does");
    app->footer(FOOTER);
    // Shared, because the parser writes these fields and the returned function reads them after
    // this function has ended.
    const auto options = std::make_shared<ChooseOptions>();
    app->add_option("--board", options->board, "25 comma-separated cells, each a card code or -")->required();
    app->add_option("--card", options->card, "The code of the card to place")->required();
    app->add_option("--player", options->player, "The placing player: 1 (rows) or 2 (columns)")
        ->required()
        ->transform(decimalIn(1, 2));
    app->add_option("--dealer", options->dealer, "The dealer, 1 or 2, who scores the crib")
        ->required()
        ->transform(decimalIn(1, 2));
    // CLI11 takes an empty result as accepted and other text as the error.
    const CLI::Validator isLevel(
        [](const std::string& text) {
            return levelOf(text) ? std::string() : "not a level (0 to 3, easy, normal, hard or expert): " + text;
        },
        "");
    // check leaves the text as typed, so choose looks the level up again.
    app->add_option("--difficulty", options->difficulty, "0 easy, 1 normal, 2 hard, 3 expert, or the level's name")
        ->required()
        ->check(isLevel)
        ->type_name("LEVEL");
    app->add_option("--expert-strength", options->expertStrength,
                    "The expert's strength, 1 to 5 (each step down quarters its work); 5 without it")
        ->transform(decimalIn(1, 5));
    app->add_option("--seed", options->seed, "Seed of the draws, 0 to 2^64-1; without it they come from the entropy source")
        ->transform(decimalIn(0, UINT64_MAX))
        ->type_name("UINT64");
    app->add_flag("--json", options->json,
                  R"(Print {"cell":..,"candidates":[..],"values":{"cell":value,..}} on one line)");
    return {app, [options]() -> int { return choose(*options); }};
}

}  // namespace cli
