// The notices over the board: only the most urgent of those due shows, and each lays out its parts, every one
// in a place of its own on its box.

#include <gtest/gtest.h>

#include "ScreenDriver.h"
#include "match/Game.h"

namespace {

using test::ScreenDriver;
using Notice = match::Game::Notice;

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// notice added without a panel name. The return after it is reached only by a value the cases do
// not list.
const char* panelOf(Notice notice) {
    switch (notice) {
        case Notice::waiting: return "WaitingPanel";
        case Notice::opponentAway: return "OpponentAwayPanel";
        case Notice::opponentGone: return "OpponentDisconnectedPanel";
        case Notice::reconnecting: return "ReconnectingPanel";
        case Notice::connectionLost: return "SelfDisconnectedPanel";
        case Notice::winClaimed: return "WinClaimedPanel";
    }
    return "";
}

// Both tests walk this list, so a new notice must be added here by hand or neither test looks at
// its panel.
constexpr Notice allNotices[] = {Notice::waiting,      Notice::opponentAway,   Notice::opponentGone,
                                 Notice::reconnecting, Notice::connectionLost, Notice::winClaimed};

// The rows put winClaimed before connectionLost, connectionLost before opponentGone, and
// reconnecting before opponentGone, opponentAway and waiting in that order. Reconnecting and
// connectionLost are not due together in any row, so their order is not checked.
TEST(Notices, OnlyTheMostUrgentOfThoseDueShowsAndTheOneBehindComesBackWhenItGoes) {
    ScreenDriver device;
    device.startLocalGameFromMenus("TwoPlayersButton", "Ada", "Bea");
    match::Game& game = device.game();
    // Collects every visible panel instead of stopping at the first, so two notices showing at
    // once fail the comparison.
    const auto shown = [&] {
        std::vector<std::string> panels;
        for (Notice notice : allNotices)
            if (device.isShown(panelOf(notice))) panels.push_back(panelOf(notice));
        return panels;
    };
    struct Step {
        Notice notice;
        bool due;
        const char* shows;  // "" for none
    };
    // The rows build on each other: each changes one notice and the earlier ones stay as they
    // were. When reconnecting ends in the fifth row, waiting, opponentAway and opponentGone are
    // still due, and opponentGone shows.
    const Step steps[] = {
        {Notice::waiting, true, "WaitingPanel"},
        {Notice::opponentAway, true, "OpponentAwayPanel"},
        {Notice::reconnecting, true, "ReconnectingPanel"},  // this device reconnecting while the other is away
        {Notice::opponentGone, true, "ReconnectingPanel"},
        {Notice::reconnecting, false, "OpponentDisconnectedPanel"},
        {Notice::winClaimed, true, "WinClaimedPanel"},
        {Notice::connectionLost, true, "WinClaimedPanel"},  // the match is over whatever the connection does
        {Notice::winClaimed, false, "SelfDisconnectedPanel"},
        {Notice::connectionLost, false, "OpponentDisconnectedPanel"},
        {Notice::opponentGone, false, "OpponentAwayPanel"},
        {Notice::opponentAway, false, "WaitingPanel"},
        {Notice::waiting, false, ""},
    };
    for (const Step& step : steps) {
        game.setNoticeDue(step.notice, step.due);
        const std::vector<std::string> expected = *step.shows != '\0' ? std::vector<std::string>{step.shows}
                                                                        : std::vector<std::string>{};
        EXPECT_EQ(shown(), expected) << panelOf(step.notice) << (step.due ? " due" : " done");
    }
}

TEST(Notices, EveryPartOfANoticeHasAPlaceOfItsOwnOnItsBox) {
    ScreenDriver device;
    device.startLocalGameFromMenus("TwoPlayersButton", "Ada", "Bea");
    for (Notice notice : allNotices) {
        // No notice is made due here, so the panels are hidden and the lookup needs the true
        // argument to find them.
        const engine::Node& panel = *device.app().findNode(panelOf(notice), true);
        const engine::Node& box = *panel.findChild("Box");
        const ScreenDriver::Rect boxPlace = device.uiRect(box);
        EXPECT_TRUE(boxPlace.inside(ScreenDriver::designArea)) << panelOf(notice);
        std::vector<ScreenDriver::Rect> places;
        // Without this check a box with no children would pass, since the loop below would have
        // nothing to measure.
        ASSERT_NE(box.findChild("Message"), nullptr) << panelOf(notice);
        for (std::size_t i = 0; i < box.childCount(); ++i) {
            const ScreenDriver::Rect place = device.uiRect(box.child(i));
            EXPECT_TRUE(place.inside(boxPlace)) << panelOf(notice) << ": " << box.child(i).name();
            // Each part is compared with the parts before it, which covers every pair once. Parts
            // that merely share an edge pass, because overlaps() uses strict comparisons.
            for (const ScreenDriver::Rect& other : places)
                EXPECT_FALSE(place.overlaps(other)) << panelOf(notice) << ": " << box.child(i).name();
            places.push_back(place);
        }
        // Its words and controls are drawn in front of the box.
        for (std::size_t i = 0; i < box.childCount(); ++i)
            EXPECT_LT(box.child(i).worldPosition().z, box.worldPosition().z) << panelOf(notice) << ": " << box.child(i).name();
    }
}

}  // namespace
