// The plain counts of fifteens and runs, apart from the rest of Scoring: the generator of the hand table
// counts with them before the table exists.

#include "cards/Scoring.h"

namespace cards {

int Scoring::count15s(std::span<const int> hand) {
    int fifteens = 0;
    for (std::size_t size = 2; size <= 5 && size <= hand.size(); ++size) {
        const IndexSets& sets = _setMatrix[size];
        for (int set = 0; set < sets.count; ++set) {
            int sum = 0;
            // A position past the end adds 100, so a set that reaches beyond the hand never makes 15.
            for (const int position : sets[set]) {
                const auto p = static_cast<std::size_t>(position);
                sum += p < hand.size() ? hand[p] : 100;
            }
            if (sum == 15) ++fifteens;
        }
    }
    return fifteens;
}

std::pair<int, int> Scoring::countRuns(std::span<const int> hand) {
    for (const std::size_t length : {5u, 4u, 3u}) {
        if (length > hand.size()) continue;
        const IndexSets& sets = _setMatrix[length];
        int runs = 0;
        for (int set = 0; set < sets.count; ++set) {
            const std::span<const int> positions = sets[set];
            bool isRun = true;
            // A position past the end ends the walk with no run.
            for (std::size_t step = 1; step < positions.size() && isRun; ++step) {
                const auto previous = static_cast<std::size_t>(positions[step - 1]);
                const auto next = static_cast<std::size_t>(positions[step]);
                isRun = next < hand.size() && hand[next] == hand[previous] + 1;
            }
            if (isRun) ++runs;
        }
        if (runs > 0) return {runs, static_cast<int>(length)};
    }
    return {0, 0};
}

}  // namespace cards
