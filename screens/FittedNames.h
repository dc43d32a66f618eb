#pragma once
// FittedNames: a line that names two players (a match's title, a round's scores) fitted to its label as a
// single name is (engine/TextFit.h), except that the names are shortened alike. Left to the label, the
// ellipsis would fall at the end of the line and take the second name whole, and the words between.

#include <functional>
#include <string>
#include <vector>

namespace engine {
class App;
class TextLabel;
}  // namespace engine

namespace screens {

// Makes the line from the names as they are to be shown.
using LineOfNames = std::function<std::string(const std::vector<std::string>& names)>;

// The line of `names` for `label`, a fitted one (screens::fitted): the line of the whole names when it fits
// the label's width at the label's smallest size; else each name shortened with an ellipsis to the same
// width, the widest that lets the line fit.
std::string fitNames(engine::App& app, const engine::TextLabel& label, const std::vector<std::string>& names,
                     const LineOfNames& line);

}  // namespace screens
