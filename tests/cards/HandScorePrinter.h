#pragma once
// Prints a HandScore field by field in test failures, instead of as raw bytes.

#include <ostream>

#include "cards/Scoring.h"

namespace cards {

inline void PrintTo(const Scoring::HandScore& score, std::ostream* out) {
    *out << "{pairs " << score.pairs << ", triplets " << score.triplets << ", quadruplets " << score.quadruplets
         << ", flush " << score.flush << ", fifteens " << score.fifteens << ", runsOfThree " << score.runsOfThree
         << ", runsOfFour " << score.runsOfFour << ", runsOfFive " << score.runsOfFive << "}";
}

}  // namespace cards
