// Fitting a line to a width: the text as it is when it fits, smaller type next, an ellipsis last, and one
// line always. Measured with a fixed advance a character, so every width below is easy to check by hand.

#include <gtest/gtest.h>

#include "engine/App.h"
#include "engine/Node.h"
#include "engine/TextFit.h"
#include "engine/TextInput.h"
#include "engine/TextLabel.h"

namespace {

using engine::fitLine;

const std::string ellipsis = "\xE2\x80\xA6";

// Each character as wide as the size.
float square(const std::string& text, float size) { return static_cast<float>(engine::decodeUtf8(text).size()) * size; }

TEST(TextFit, ShrinksFirstThenShortensKeepingTheWordsAfterTheName) {
    struct Case {
        const char* what;
        std::string text;
        float size;
        float smallest;
        std::size_t kept;
        float width;
        std::string shown;
        float shownSize;
    };
    const std::string name(20, 'W');
    const std::vector<Case> cases{
        {"fits as it is", "Ada", 50, 30, 0, 200, "Ada", 50},
        {"no fitting asked", name, 50, 0, 0, 200, name, 50},
        {"smaller type is enough", "WWWWWWWW", 50, 30, 0, 320, "WWWWWWWW", 40},
        {"at the smallest, exactly", "WWWWWWWWWW", 50, 30, 0, 300, "WWWWWWWWWW", 30},
        {"too long for the smallest", name, 50, 30, 0, 300, std::string(9, 'W') + ellipsis, 30},
        {"the words after the name kept", name + " wins!", 50, 30, 6, 480, std::string(9, 'W') + ellipsis + " wins!", 30},
        {"no space before the ellipsis", "Ann Lee Marie", 20, 20, 0, 100, "Ann" + ellipsis, 20},
        {"only the kept words fit", name + "'s turn", 40, 30, 7, 210, ellipsis + "'s turn", 30},
        {"a smallest above the size", "WWWWW", 20, 30, 0, 50, "W" + ellipsis, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const engine::FittedLine fitted = fitLine(c.text, c.size, c.smallest, c.kept, c.width, square);
        EXPECT_EQ(fitted.text, c.shown);
        EXPECT_EQ(fitted.size, c.shownSize);
        // Never wider than the width, unless even the kept words alone are.
        const float least = square(ellipsis + c.text.substr(c.text.size() - c.kept), fitted.size);
        if (c.smallest > 0) {
            EXPECT_LE(square(fitted.text, fitted.size), std::max(c.width, least));
        }
    }
}

// Real fonts do not widen in proportion to the size (hinting): the first guess is only a start.
TEST(TextFit, StepsDownWhenTheProportionalGuessIsStillTooWide) {
    const auto uneven = [](const std::string& text, float size) { return square(text, size) + (size > 35 ? 40.0f : 0.0f); };
    const engine::FittedLine fitted = fitLine("WWWWWWWW", 50, 20, 0, 320, uneven);
    EXPECT_EQ(fitted.text, "WWWWWWWW");
    EXPECT_EQ(fitted.size, 35);
}

TEST(TextFit, CutsWholeCharactersOfAnyScript) {
    const std::string name = "\xC3\x89lo\xC3\xAFse \xE6\x9D\x8E\xE6\x9D\x8E\xE6\x9D\x8E";  // Éloïse 李李李
    const engine::FittedLine fitted = fitLine(name, 10, 10, 0, 80, square);
    EXPECT_EQ(fitted.text, "\xC3\x89lo\xC3\xAFse" + ellipsis);
}

// A device without a window measures the same on every machine, and a wide name is wider than a narrow one.
TEST(TextFit, AWindowlessDeviceFitsALabelToItsNode) {
    engine::AppOptions options;
    options.logToStandardError = false;
    engine::App app(options);
    engine::Node& node = app.root().createChild("Name");
    node.setSize({420, 60});
    auto& label = node.addComponent<engine::TextLabel>(std::string(20, 'W'), 50);
    label.bold = true;
    EXPECT_GT(engine::approximateTextWidth("WWWW", 50, false), engine::approximateTextWidth("iiii", 50, false) * 2);
    EXPECT_EQ(app.backend().textWidth("WWWW", 50, true), engine::approximateTextWidth("WWWW", 50, true));

    EXPECT_EQ(engine::shownLine(app, label).text, label.text) << "no fitting without a smallest size";
    label.fitSmallest = 32;
    const engine::FittedLine shown = engine::shownLine(app, label);
    EXPECT_EQ(shown.size, 32);
    EXPECT_TRUE(shown.text.ends_with(ellipsis));
    EXPECT_LE(app.backend().textWidth(shown.text, shown.size, true), 420);
    label.text = "Ada";
    EXPECT_EQ(engine::shownLine(app, label).size, 50);
}

}  // namespace
