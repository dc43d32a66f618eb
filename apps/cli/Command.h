#pragma once
// One subcommand of pellandry-cli: each file registers its own options and hands back how to run it, so a new
// subcommand is a new file and one line in main.cpp.

#include <functional>

namespace CLI {
class App;
}

namespace cli {

// Both bad usage and bad input end with this status, after a message on stderr.
inline constexpr int EXIT_USAGE = 2;
// The run itself failed (its output could not be written, the match broke off), after a message on stderr.
inline constexpr int EXIT_FAILED = 1;

struct Command {
    CLI::App* app;            // the subcommand, to tell whether it was the one given
    std::function<int()> run;  // after parsing; returns the exit status
};

Command addScoreCommand(CLI::App& parent);
Command addDeckCommand(CLI::App& parent);
Command addChooseCommand(CLI::App& parent);
Command addSimulateCommand(CLI::App& parent);
Command addReplayCommand(CLI::App& parent);
Command addReviewCommand(CLI::App& parent);
Command addOnlineCommand(CLI::App& parent);

}  // namespace cli
