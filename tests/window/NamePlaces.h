#pragma once
// NamePlaces: where a player's name may be written on the table, for the tests of long names in every mode.

#include <string>
#include <vector>

#include "Layout.h"
#include "XSession.h"

namespace test {

// The places a Layout of the game screen must hold for strayInBand.
std::vector<std::string> bandPlaceNames();

// The pixels written in a player's band (from the banner's band, for player 2, or from the hand labels
// below the board, for player 1, to the board or the window's edge, across the width of the column of
// texts) outside the places of that player's name, total, dealer marker and turn cue.
int strayInBand(const Image& shot, const GameWindow& window, const Layout& table, int player);

}  // namespace test
