/*
 * Prints a scored hand as text lines or as one JSON object. Both forms walk one list of names and
 * values and share the formatting of a value, differing only in punctuation. They append to the
 * caller's string, so many hands can be gathered before a write.
 */
#include "apps/cli/ScoreFormat.h"

#include <array>
#include <string_view>

namespace cli {
namespace {

// The names are views of string literals and go into the JSON unescaped, so a new one must need no
// escaping.
struct Field {
    std::string_view name;
    int value;
    bool isFlag;
};

// In the record's declared order; both formats walk this list so they cannot drift apart.
std::array<Field, 9> fieldsOf(const cards::Scoring::HandScore& score) {
    return {{{"pairs", score.pairs, false},
             {"triplets", score.triplets, false},
             {"quadruplets", score.quadruplets, false},
             {"flush", score.flush ? 1 : 0, true},
             {"fifteens", score.fifteens, false},
             {"runsOfThree", score.runsOfThree, false},
             {"runsOfFour", score.runsOfFour, false},
             {"runsOfFive", score.runsOfFive, false},
             {"total", score.getTotalScore(), false}}};
}

void appendValue(std::string& out, const Field& field) {
    if (field.isFlag) {
        out += field.value != 0 ? "true" : "false";
    } else {
        out += std::to_string(field.value);
    }
}

}  // namespace

void appendScoreJson(std::string& out, const cards::Scoring::HandScore& score) {
    // Starts as the opening brace and becomes a comma after the first field.
    char separator = '{';
    for (const Field& field : fieldsOf(score)) {
        out += separator;
        out += '"';
        out += field.name;
        out += "\":";
        appendValue(out, field);
        separator = ',';
    }
    out += "}\n";
}

void appendScoreText(std::string& out, const cards::Scoring::HandScore& score) {
    for (const Field& field : fieldsOf(score)) {
        out += field.name;
        out += ": ";
        appendValue(out, field);
        out += '\n';
    }
}

}  // namespace cli
