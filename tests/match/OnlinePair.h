#pragma once
// OnlinePair: the two devices of one online game in this process, in a LoopbackRoom.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "LoopbackRoom.h"
#include "TableDriver.h"
#include "screens/ScreenNames.h"

namespace test {

// Two devices of one online game in this process: the host (player 1) and the guest (player 2).
// The host's seed decides the first dealer: with seed 1 the host deals (the guest places first), with
// seed 2 the guest deals (the host places first, the guest places last).
struct OnlinePair {
    // `arrange` sees the room before the match starts, to set what happens to the events on their way.
    explicit OnlinePair(std::uint64_t hostSeed = 1, const std::function<void(LoopbackRoom&)>& arrange = {})
        : host(options(hostSeed)), guest(options(hostSeed + 1)) {
        room.join(net::multiplayer(host.app()), "Ada");
        room.join(net::multiplayer(guest.app()), "Bea");
        if (arrange) arrange(room);
        net::multiplayer(host.app()).loadScreen(screens::gameScreen);
        frames(4);
    }
    static test::TableOptions options(std::uint64_t seed) {
        test::TableOptions o;
        o.seed = seed;
        return o;
    }
    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) {
            host.frame();
            guest.frame();
        }
    }
    static bool dealt(TableDriver& d) {
        auto* g = d.app().findFirstActive<match::Game>();
        return g != nullptr && g->roundInPlay() && !g->dealInProgress();
    }
    bool dealtOnBoth() { return dealt(host) && dealt(guest); }
    void waitUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 20000 && !done(); ++i) frames();
        ASSERT_TRUE(done());
    }
    TableDriver& toMove() { return host.game().currentPlayer == 1 ? host : guest; }
    bool movesSettled() { return !host.game().cardInMotion() && !guest.game().cardInMotion(); }
    // The player to move taps the first empty cell and confirms; the other device shows the card arrive.
    void placeAndConfirm() {
        TableDriver& mover = toMove();
        const int placedBefore = 25 - emptyCells(host);
        mover.tapCell(mover.firstEmptyCell());
        mover.confirm();
        waitUntil([&] { return movesSettled() && 25 - emptyCells(host) == placedBefore + 1 && 25 - emptyCells(guest) == placedBefore + 1; });
    }
    static int emptyCells(TableDriver& d) {
        int n = 0;
        for (int c = 0; c < 25; ++c) n += d.cardOn(c) == nullptr ? 1 : 0;
        return n;
    }

    LoopbackRoom room;
    TableDriver host;
    TableDriver guest;
};

inline std::vector<std::string> boardOf(TableDriver& d) {
    std::vector<std::string> codes;
    for (int c = 0; c < 25; ++c) codes.push_back(d.cardOn(c) != nullptr ? d.cardOn(c)->name() : "-");
    return codes;
}

}  // namespace test
