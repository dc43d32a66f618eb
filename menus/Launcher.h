#pragma once
// Launcher: the online lobby of the menu screen. One player creates a room under a random four-letter
// game code and passes the code on; the other types it and joins. As soon as the second player is in,
// the creator (the host, player 1) loads the game screen and automatic screen sync brings the other
// device (player 2) along.
//
// The lobby listens to the room service while its panel is shown. Its views, each entered by a button or
// a report: connecting, choice (name, create, join), creating, waiting for the opponent (the code), code
// entry, joining, and an error line over the view in which a failure came. Back steps out one view at a
// time; from the choice view it ends the connection and returns to the new-game chooser.

#include <cstdint>
#include <string>

#include "engine/Component.h"
#include "engine/Random.h"
#include "net/RoomListener.h"

namespace engine {
class Button;
class Node;
class TextInput;
class TextLabel;
}  // namespace engine

namespace menus {

class ShareCodeScript;

// The screen an online game is played on.
inline constexpr const char* onlineGameScreen = "AdPermScene";

class Launcher final : public engine::Behaviour<Launcher>, public net::RoomListener {
public:
    // [Controls]
    engine::TextInput* player1Input = nullptr;
    engine::TextInput* joinGameInput = nullptr;
    engine::Node* status = nullptr;       // carries a TextLabel
    engine::Node* instruction = nullptr;  // carries a TextLabel
    engine::Button* createRoomButton = nullptr;
    engine::Button* joinRoomButton = nullptr;
    engine::Button* readyButton = nullptr;
    engine::Button* shareButton = nullptr;  // carries the ShareCodeScript
    engine::Button* copyButton = nullptr;   // = none // the desktop's way to pass the code on

    // [Panels]
    engine::Node* gameSetupMenuOnline = nullptr;
    engine::Node* mainMenu = nullptr;
    engine::Node* newGameMenu = nullptr;

    // [State]
    std::string roomName;
    bool isInCreateRoomMenu = false;
    bool isInJoinRoomMenu = false;
    // Rooms are kept apart by it: "2" deals online rounds by the exchange of docs/protocol.md ("The deal"),
    // which a device of "1" does not take part in, so the two never meet in a room.
    std::string gameVersion = "2";
    std::uint8_t maxPlayersPerRoom = 2;
    // [Invitation links, on a page] The page's address (no fragment), for the link beside each code; empty:
    // codes only.
    std::string invitationPage;
    // The game an invitation link asked to join once connected, or why the link was refused.
    std::string invitedCode;
    std::string invitationRefusal;
    // An invitation link followed while the lobby may be open already: at once when it shows the choice
    // (connected, in no room), else once it does.
    void acceptInvitation(std::string code, std::string refusal);

    // Room settings of a created room: a dropped player keeps its place five minutes, an empty room one.
    static constexpr std::int32_t playerTtlMs = 300000;
    static constexpr std::int32_t emptyRoomTtlMs = 60000;

    // [Operations]
    void initialize();
    void Connect();
    void updatePlayer1Name();
    void updateJoinRoomName();
    void createRoom();
    void joinRoom();
    void ready();
    void back();
    // `length` letters of "ABCDEFGHIJKLMNOPQRSTUVWXYZ", each drawn with equal chances.
    static std::string GetRandomRoomName(int length, engine::Random& random);

    // [Room service reports, while the panel is shown]
    void onConnectedToMaster() override;
    void onDisconnected(net::DisconnectCause cause) override;
    void onCreatedRoom() override;
    void onCreateRoomFailed(short code, const std::string& message) override;
    void onLeftRoom() override;
    void onJoinedRoom() override;
    void onJoinRoomFailed(short code, const std::string& message) override;
    void onPlayerEnteredRoom(const net::Member& member) override;

protected:
    void onStart() override;
    void onEnable() override;
    void onDisable() override;

private:
    void showStatus(const std::string& text);
    void showChoice(bool shown);
    // Stores the name field's text as this device's name, unless it is empty.
    void rememberName();
    // Draws a game code and asks for a room of that name.
    void askForRoom();
    // Once connected: joins the invited game, or asks first for the name of a player who has none yet.
    void followInvitation();

    // One generator for the lobby of this device, drawn from the device's random source.
    engine::Random random{0};
    bool randomReady = false;
    int codesDrawn = 0;          // for the create under way, each one taken so far but the last
    bool createWhenOut = false;  // create pressed while the room left by back was still being left
    bool creating = false;       // a create asked for and not yet answered
};

}  // namespace menus
