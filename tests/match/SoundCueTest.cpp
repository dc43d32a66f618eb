// The sounds of a match: a tap for every card that lands in a cell, one chord when the round ends (the
// game's own chord when the round ends the game), and nothing at all once the player has muted them.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "TableDriver.h"
#include "engine/headless/HeadlessBackend.h"
#include "menus/PreferenceKeys.h"

namespace {

using engine::Sound;
using test::TableDriver;

engine::HeadlessBackend& speaker(TableDriver& table) {
    return dynamic_cast<engine::HeadlessBackend&>(table.app().backend());
}

long countOf(const std::vector<Sound>& sounds, Sound sound) { return std::count(sounds.begin(), sounds.end(), sound); }

// [Sound] Undo and a second try make a second tap; confirming makes none, the computer's card one of its own.
TEST(SoundCues, EachCardThatLandsInACellTaps) {
    test::TableOptions options;
    options.numPlayers = 1;
    TableDriver table(options);
    table.startLocalMatchAgainstStandIn();
    table.settle();
    speaker(table).clearPlayedSounds();

    const int cell = table.firstEmptyCell();
    table.tapCell(cell);
    EXPECT_EQ(speaker(table).playedSounds(), std::vector<Sound>{Sound::cardPlaced});
    table.undo();
    table.tapCell(cell);
    table.confirm();
    EXPECT_EQ(speaker(table).playedSounds(), (std::vector<Sound>{Sound::cardPlaced, Sound::cardPlaced}));
    table.settle();
    EXPECT_EQ(speaker(table).playedSounds().size(), 3u) << "the computer's card lands with a tap too";
    EXPECT_EQ(countOf(speaker(table).playedSounds(), Sound::cardPlaced), 3);
}

// [Sound] 24 taps, then the round's chord, once, after the last tap.
TEST(SoundCues, ARoundEndsOnOneChord) {
    TableDriver table;
    table.startLocalMatch();
    speaker(table).clearPlayedSounds();
    table.playRoundToTheEnd();
    ASSERT_TRUE(table.isShown("ScoringSummary"));
    const std::vector<Sound>& heard = speaker(table).playedSounds();
    EXPECT_EQ(countOf(heard, Sound::cardPlaced), 24);
    EXPECT_EQ(countOf(heard, Sound::roundEnd), 1);
    EXPECT_EQ(countOf(heard, Sound::gameEnd), 0);
    EXPECT_EQ(heard.back(), Sound::roundEnd);
}

struct Ending {
    int total1;
    int total2;
    Sound chord;
};

// [Sound] The round that takes a total to 121 ends on the game's chord instead of the round's.
TEST(SoundCues, TheRoundThatEndsTheGameEndsOnTheGameChord) {
    for (const Ending ending : {Ending{121, 90, Sound::gameEnd}, Ending{100, 130, Sound::gameEnd},
                                Ending{120, 120, Sound::roundEnd}}) {
        SCOPED_TRACE(std::to_string(ending.total1) + " to " + std::to_string(ending.total2));
        TableDriver table;
        table.startLocalMatch();
        table.finishRoundWithTotals(ending.total1, ending.total2);
        const std::vector<Sound>& heard = speaker(table).playedSounds();
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.back(), ending.chord);
        EXPECT_EQ(countOf(heard, Sound::roundEnd) + countOf(heard, Sound::gameEnd), 1);
    }
}

// [Sound] Muted, a whole round is silent; any other stored value than 1 is not muted.
TEST(SoundCues, AMutedDevicePlaysNothing) {
    for (const int stored : {1, 0, 2}) {
        SCOPED_TRACE(stored);
        TableDriver table;
        table.app().prefs().setInt(menus::prefs::soundMuted, stored);
        table.startLocalMatch();
        table.playRoundToTheEnd();
        ASSERT_TRUE(table.isShown("ScoringSummary"));
        EXPECT_EQ(speaker(table).playedSounds().empty(), stored == 1);
    }
}

}  // namespace
