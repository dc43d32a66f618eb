#pragma once
// The two ways the tools print a hand's record: one "field: value" line per field for people, one compact
// JSON object per hand for scripts. Both end with the total and a newline.

#include <string>

#include "cards/Scoring.h"

namespace cli {

// {"pairs":0,...,"runsOfFive":0,"total":3}: the record's fields in their declared order, then the total.
void appendScoreJson(std::string& out, const cards::Scoring::HandScore& score);

void appendScoreText(std::string& out, const cards::Scoring::HandScore& score);

}  // namespace cli
