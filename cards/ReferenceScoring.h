#pragma once
// ReferenceScoring: the plain counting algorithm that defines what a hand scores.
//
// Scoring::calculateHand answers from a table built with this and must agree with it on every hand; tests
// compare the two over all hands of up to five cards. Keep this obviously right rather than fast: it groups,
// sorts and walks Scoring::_setMatrix exactly as the rules describe, quirks included.

#include <span>
#include <string>

#include "cards/Scoring.h"

namespace cards {

class ReferenceScoring {
public:
    static Scoring::HandScore calculateHand(std::span<const std::string> hand);
};

}  // namespace cards
