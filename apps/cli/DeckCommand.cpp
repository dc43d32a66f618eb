// deck: the 52 codes in generated order, or shuffled as the host shuffles them each round.

#include <CLI/CLI.hpp>

#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/cli/Command.h"
#include "apps/cli/Numbers.h"
#include "cards/Deck.h"
#include "engine/Random.h"

namespace cli {
namespace {

// Generates the deck, shuffles it on request and writes the codes as one line separated by blanks.
// The parser fills a shared DeckOptions, and printDeck runs on it afterwards.
struct DeckOptions {
    bool shuffle = false;
    std::string seed;  // empty: seed from the entropy source
};

int printDeck(const DeckOptions& options) {
    std::vector<std::string> deck = cards::Deck::GenerateDeck();
    if (options.shuffle) {
        // A given 0 is the non-empty text "0", so it still selects the seeded shuffle. The text
        // has passed decimalIn, so parseDecimal yields a number here.
        if (!options.seed.empty()) {
            engine::Random random(*parseDecimal(options.seed));
            cards::Deck::Shuffle(deck, random);
        } else {
            cards::Deck::Shuffle(deck);
        }
    }
    std::string line;
    for (const std::string& code : deck) {
        if (!line.empty()) line += ' ';
        line += code;
    }
    std::cout << line << '\n';
    return 0;
}

}  // namespace

Command addDeckCommand(CLI::App& parent) {
    CLI::App* app = parent.add_subcommand("deck", "Print the 52 card codes on one line, in order or shuffled");
    // The returned function holds a share, which keeps the fields alive between parsing and the
    // run.
    const auto options = std::make_shared<DeckOptions>();
    CLI::Option* shuffle = app->add_flag("--shuffle", options->shuffle, "Shuffle the deck before printing it");
    // needs makes the parser refuse a seed without --shuffle, where it would have no effect.
    app->add_option("--seed", options->seed,
                    "Seed of the shuffle, 0 to 2^64-1: the same seed gives the same order. Without it the shuffle "
                    "is seeded from the system's entropy source")
        ->transform(decimalIn(0, UINT64_MAX))
        ->type_name("UINT64")
        ->needs(shuffle);
    return {app, [options]() -> int { return printDeck(*options); }};
}

}  // namespace cli
