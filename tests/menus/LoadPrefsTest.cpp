/*
 * Checks which four names LoadPrefs puts in its labels, both for a local game, where they come
 * from the preference store, and for an online one, where they come from the room's members. A
 * test builds a Device, brings its room service and store into the wanted state, and only then
 * calls startGameScreen, which loads the screen, steps it and returns the label texts. The log
 * lines are compared as well, because they tell the online path from the local one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "engine/App.h"
#include "engine/TextLabel.h"
#include "menus/LoadPrefs.h"
#include "menus/PreferenceKeys.h"
#include "net/Multiplayer.h"
#include "tests/support/QuietDevice.h"

using menus::LoadPrefs;
namespace prefs = menus::prefs;

namespace {

// A device with its room service; the test puts the service in the state it needs, then starts the screen.
struct Device {
    // The room service is built on the app and then provided to it, so this has to happen before a
    // screen is loaded that looks it up.
    Device() : app(test::quietOptions()) {
        room = std::make_shared<net::Multiplayer>(app);
        app.provide<net::Multiplayer>(room);
    }

    // Names as the four labels show them: player 1, player 2, summary player 1, summary player 2.
    std::array<std::string, 4> startGameScreen() {
        // Each label begins as "?", so one that LoadPrefs leaves unwritten shows up in the
        // comparison.
        app.registerScreen("AdPermScene", [](engine::App&, engine::Node& root) {
            auto& loader = root.createChild("LoadPrefs").addComponent<LoadPrefs>();
            loader.player1Text = &root.createChild("Player1Name").addComponent<engine::TextLabel>("?");
            loader.player2Text = &root.createChild("Player2Name").addComponent<engine::TextLabel>("?");
            loader.scoringSummaryPlayer1Text = &root.createChild("SummaryPlayer1").addComponent<engine::TextLabel>("?");
            loader.scoringSummaryPlayer2Text = &root.createChild("SummaryPlayer2").addComponent<engine::TextLabel>("?");
        });
        app.loadScreen("AdPermScene");
        app.step(0.016);
        const LoadPrefs& loader = *app.findFirstActive<LoadPrefs>();
        return {loader.player1Text->text, loader.player2Text->text, loader.scoringSummaryPlayer1Text->text,
                loader.scoringSummaryPlayer2Text->text};
    }

    // Declared before room because members are constructed in this order and the constructor hands
    // app to the service.
    engine::App app;
    std::shared_ptr<net::Multiplayer> room;
};

using Names = std::array<std::string, 4>;

// [Names] A local game reads the store: the second name only in a game between two people.
TEST(LoadPrefs, LocalGameNamesComeFromTheStore) {
    struct Case {
        std::optional<std::int32_t> numPlayers;
        Names shown;
    };
    // "Bo" is stored in all three cases, yet an absent count gives "Computer" just as a count of 1
    // does; only 2 brings the stored second name out.
    for (const Case& c : {Case{std::nullopt, {"Ada", "Computer", "Ada", "Computer"}},
                          Case{1, {"Ada", "Computer", "Ada", "Computer"}}, Case{2, {"Ada", "Bo", "Ada", "Bo"}}}) {
        Device device;
        device.room->setOfflineMode(true);
        device.app.prefs().setString(prefs::player1Name, "Ada");
        device.app.prefs().setString(prefs::player2Name, "Bo");
        if (c.numPlayers) device.app.prefs().setInt(prefs::numPlayers, *c.numPlayers);
        EXPECT_EQ(device.startGameScreen(), c.shown) << "numPlayers " << c.numPlayers.value_or(-1);
        // That line belongs to the online path, as the next test shows.
        EXPECT_FALSE(device.app.log().contains("Loading player names"));
    }

    // No name, or only blanks, shows the seat's default name: no blank label, no " wins!".
    Device firstRun;
    firstRun.room->setOfflineMode(true);
    firstRun.app.prefs().setInt(prefs::numPlayers, 2);
    EXPECT_EQ(firstRun.startGameScreen(), (Names{"Player 1", "Player 2", "Player 1", "Player 2"}));
    Device blanks;
    blanks.room->setOfflineMode(true);
    blanks.app.prefs().setString(prefs::player1Name, "  ");
    // A name with a letter in it keeps its surrounding blanks: " Bo " is expected back unchanged,
    // so blanks decide only whether the default is used.
    blanks.app.prefs().setString(prefs::player2Name, " Bo ");
    blanks.app.prefs().setInt(prefs::numPlayers, 2);
    EXPECT_EQ(blanks.startGameScreen(), (Names{"Player 1", " Bo ", "Player 1", " Bo "}));
}

// [Names][Online] Both devices show the host as player 1, whatever their stores hold.
TEST(LoadPrefs, OnlineBothDevicesShowTheHostFirst) {
    Device host;
    host.app.prefs().setString(prefs::player1Name, "stale");
    host.room->setNickname("Ada");
    // In the member entries the first flag follows the device, set for Ada here and for Bo on the
    // guest, while the second stays with Ada, the host, on both.
    host.room->receiveRoomJoined("QXWZ", {net::Member{1, "Ada", true, true, false}});
    host.room->receiveMemberEntered(net::Member{2, "Bo", false, false, false});

    Device guest;
    // In a local game a count of 1 would make the second name "Computer"; online it must have no
    // effect.
    guest.app.prefs().setInt(prefs::numPlayers, 1);
    guest.room->setNickname("Bo");
    guest.room->receiveRoomJoined(
        "QXWZ", {net::Member{1, "Ada", false, true, false}, net::Member{2, "Bo", true, false, false}});

    EXPECT_EQ(host.startGameScreen(), (Names{"Ada", "Bo", "Ada", "Bo"}));
    EXPECT_EQ(host.app.log().lines(),
              (std::vector<std::string>{"Loading player names", "Loading player names 1: Ada"}));
    EXPECT_EQ(guest.startGameScreen(), (Names{"Ada", "Bo", "Ada", "Bo"}));
    EXPECT_EQ(guest.app.log().lines(), (std::vector<std::string>{"Loading player names", "Loading player names 2"}));
}

// With one member in the room the second seat has no name to take, so it falls back to the same
// default as an empty name in a local game.
TEST(LoadPrefs, OnlineRoomWithNobodyElseShowsTheOpponentSeatsDefaultName) {
    Device host;
    host.room->setNickname("Ada");
    host.room->receiveRoomJoined("QXWZ", {net::Member{1, "Ada", true, true, false}});
    EXPECT_EQ(host.startGameScreen(), (Names{"Ada", "Player 2", "Ada", "Player 2"}));
}

}  // namespace
