// pellandry-cli: the game's card logic from the command line, for scripts, tests and curious players.

#include <CLI/CLI.hpp>

#include <vector>

#include "apps/cli/Command.h"

int main(int argc, char** argv) {
    CLI::App app{"Pellandry card tools: score cribbage hands, deal decks, simulate and play online matches.", "pellandry-cli"};
    app.require_subcommand(1);
    const std::vector<cli::Command> commands{cli::addScoreCommand(app), cli::addDeckCommand(app),
                                             cli::addChooseCommand(app), cli::addSimulateCommand(app),
                                             cli::addOnlineCommand(app)};

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // Help asked for ends in success; every other parse failure is bad usage.
        return app.exit(error) == 0 ? 0 : cli::EXIT_USAGE;
    }
    for (const cli::Command& command : commands) {
        if (command.app->parsed()) return command.run();
    }
    return cli::EXIT_USAGE;
}
