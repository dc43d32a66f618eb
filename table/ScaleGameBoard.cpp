#include "table/ScaleGameBoard.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/App.h"
#include "engine/Node.h"
#include "table/UiRoot.h"

namespace table {

namespace {

constexpr float heightReserved = 280;  // UI units kept free above and below the board
constexpr float widthReserved = 40;

// The first text of `format` at 0, 1, 2... digits that reads back as `value`.
std::string shortestWith(const char* format, float value, int mostDigits) {
    char buffer[128];
    for (int digits = 0;; ++digits) {
        std::snprintf(buffer, sizeof buffer, format, digits, static_cast<double>(value));
        if (digits >= mostDigits || std::strtof(buffer, nullptr) == value) return buffer;
    }
}

// The shortest text that reads back as the same float ("1920", "1.04"), plain or with an exponent, plain
// when both are as short: what std::to_chars gives, which the browser build's C++ library has for integers
// only.
std::string decimal(float value) {
    const std::string plain = shortestWith("%.*f", value, 50);
    const std::string exponent = shortestWith("%.*e", value, 9);
    return exponent.size() < plain.size() ? exponent : plain;
}

}  // namespace

float ScaleGameBoard::fittingScale(float rootWidth, float rootHeight, float boardWidth, float boardHeight) {
    // Height decides first. With a root of 1000 by 1080 and a board 800 wide and 600 high, r is
    // 800 / 600, about 1.33; the width gives 960 / 800 = 1.2, so 1.2 is returned. At r of 1 or
    // less the width is not looked at.
    float r = (rootHeight - heightReserved) / boardHeight;
    if (r > 1) {
        const float q = (rootWidth - widthReserved) / boardWidth;
        if (q < r) r = q;
    }
    return r;
}

void ScaleGameBoard::onStart() { fit(); }

void ScaleGameBoard::fit() {
    const UiRoot* root = app().findFirstActive<UiRoot>();
    if (root == nullptr) {
        app().log().warning("No UI root area on this screen; the board keeps its design size");
        return;
    }
    const engine::Vec2 area = root->node().size();
    screenWidth = area.x;
    screenHeight = area.y;
    const engine::Vec2 board = node().size();
    const float h = board.y;
    const float w = board.x;
    engine::Log& log = app().log();
    log.line("Screen Height: " + decimal(screenHeight));
    log.line("Screen Width: " + decimal(screenWidth));
    log.line("Board Height: " + decimal(h));
    log.line("Board Width: " + decimal(w));

    const float r = fittingScale(screenWidth, screenHeight, w, h);
    node().setLocalScale({r, r, 1});
    log.line("Board Height: " + decimal(r * h));
    log.line("Board Width: " + decimal(r * w));
}

void BoardScaleFollower::follow() {
    if (board == nullptr) return;
    const engine::Vec3 scale = board->localScale();
    const engine::Vec3 own = node().localScale();
    // The element keeps its own z scale; only x and y come from the board.
    node().setLocalScale({scale.x, scale.y, own.z});
}

}  // namespace table
