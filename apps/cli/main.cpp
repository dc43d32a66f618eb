// pellandry-cli: the game's card logic from the command line, for scripts, tests and curious players.

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/cli/Command.h"
#include "apps/cli/Messages.h"
#include "apps/cli/Numbers.h"

namespace {

// The first line of the help names every subcommand, so a reader sees them all at once.
std::string descriptionOf(const std::vector<cli::Command>& commands) {
    std::string names;
    for (const cli::Command& command : commands) names += (names.empty() ? "" : " | ") + command.app->get_name();
    return "pellandry-cli " + names + ": Pellandry's card logic from the command line.";
}

std::string namesOf(const std::vector<cli::Command>& commands) {
    std::string names;
    for (const cli::Command& command : commands) names += (names.empty() ? "" : ", ") + command.app->get_name();
    return names;
}

// The main command takes no option with a value, so its first word that is no option names the subcommand;
// left to the parser, an unknown one would only be reported as a missing subcommand.
std::optional<std::string_view> unknownSubcommand(const std::vector<cli::Command>& commands, int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word.starts_with('-')) continue;
        for (const cli::Command& command : commands)
            if (command.app->get_name() == word) return std::nullopt;
        return word;
    }
    return std::nullopt;
}

// Likewise an option of the main command's own that it does not know, before the subcommand: left to the
// parser, it too would only be reported as a missing subcommand.
std::optional<std::string_view> unknownMainOption(CLI::App& app, int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (!word.starts_with('-') || word == "-" || word == "--") return std::nullopt;
        const std::string_view name = word.substr(0, word.find('='));
        if (app.get_option_no_throw(std::string(name)) == nullptr) return word;
    }
    return std::nullopt;
}

// Everything was printed through stdout's buffer; a full disk or a closed pipe shows only once it is
// flushed, and a script must not take a cut output for a whole one.
int finishOutput(int status) {
    errno = 0;
    std::cout.flush();  // through stdout, which it shares
    const bool flushed = std::fflush(stdout) == 0;
    const int cause = errno;
    if (flushed && std::cout.good() && std::ferror(stdout) == 0) return status;
    std::cerr << "pellandry-cli: cannot write the output" << (cause != 0 ? std::string(": ") + std::strerror(cause) : "")
              << "\n";
    return status == 0 ? cli::EXIT_FAILED : status;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"", "pellandry-cli"};
    app.require_subcommand(1);
    std::vector<cli::Command> commands{cli::addScoreCommand(app), cli::addDeckCommand(app),
                                       cli::addChooseCommand(app), cli::addSimulateCommand(app),
                                       cli::addReplayCommand(app), cli::addReviewCommand(app)};
#ifdef PELLANDRY_CLI_ONLINE
    // Left out of the browser build's tool, which has no room connection.
    commands.push_back(cli::addOnlineCommand(app));
#endif
    app.description(descriptionOf(commands));
    app.footer(std::string(cli::numberRule) + " Run a subcommand with --help for its options.");
    // The parser's messages quote what was typed: escaped and cut like every other message of the tools.
    app.failure_message([](const CLI::App*, const CLI::Error& error) {
        return "pellandry-cli: " + cli::cleanedMessage(error.what()) + "\nRun with --help for more information.\n";
    });

    if (const auto unknown = unknownSubcommand(commands, argc, argv)) {
        std::cerr << "pellandry-cli: unknown subcommand " << cli::shownInput(*unknown) << "; the subcommands are "
                  << namesOf(commands) << "\nRun with --help for more information.\n";
        return cli::EXIT_USAGE;
    }
    if (const auto unknown = unknownMainOption(app, argc, argv)) {
        std::cerr << "pellandry-cli: unknown option " << cli::shownInput(*unknown) << "; give a subcommand ("
                  << namesOf(commands) << ") first\nRun with --help for more information.\n";
        return cli::EXIT_USAGE;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // Help asked for ends in success; every other parse failure is bad usage.
        return finishOutput(app.exit(error) == 0 ? 0 : cli::EXIT_USAGE);
    }
    for (const cli::Command& command : commands) {
        if (command.app->parsed()) return finishOutput(command.run());
    }
    return cli::EXIT_USAGE;
}
