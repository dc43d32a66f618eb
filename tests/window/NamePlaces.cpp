/*
 * Measures stray writing around a player's texts by building a band in design pixels, converting
 * it and the four text places to window pixels, and counting what differs from the felt outside
 * them. Both functions use the same four part names, which must stay in step, or the table lookup
 * throws.
 */
#include "NamePlaces.h"

#include "Legibility.h"

namespace test {
namespace {

constexpr Rgb felt{13, 92, 51};
constexpr float bannerBottom = 960.0f - 810;  // in design pixels, y down

}  // namespace

std::vector<std::string> bandPlaceNames() {
    std::vector<std::string> names{"Space0", "Column0"};
    for (const char* player : {"Player1", "Player2"})
        for (const char* part : {"Name", "Score", "Dealer", "TurnCue"}) names.push_back(std::string(player) + part);
    return names;
}

int strayInBand(const Image& shot, const GameWindow& window, const Layout& table, int player) {
    const std::string p = "Player" + std::to_string(player);
    const Rect& name = table[p + "Name"];
    // The column labels below the board show after a round.
    const float top = player == 2 ? bannerBottom : table["Column0"].y + table["Column0"].h + 4;
    // Player 2's band runs from 150 down to 16 above the first cell; player 1's starts 4 below the
    // column labels.
    const float bottom = player == 2 ? table["Space0"].y - 16 : 1918;
    const Rect band{name.x - 12, top, name.w + 24, bottom - top};
    std::vector<Rect> places;
    for (const char* part : {"Name", "Score", "Dealer", "TurnCue"}) places.push_back(window.toWindow(table[p + part]));
    return strayPixels(shot, window.toWindow(band), felt, places);
}

}  // namespace test
