#pragma once
// GameSetup: the local setup panel of the menu screen: the two names, the computer's difficulty, and the
// room a local game is played in.
//
// A local game runs in the offline room of this device, so that its game events travel the way an
// online game's do. Each time the panel is shown it prepares that room afresh (whatever the lobby or
// the last game left behind) and listens to the room service for as long as it stays shown: a
// disconnect leads back into offline mode, and the connection to the master server that offline mode
// reports creates the room.
//
// The panel is shaped for the mode before it shows: the chooser calls setNumberOfPlayers first.

#include <array>
#include <cstdint>

#include "engine/Component.h"
#include "net/RoomListener.h"

namespace engine {
class Node;
class TextInput;
class Toggle;
}  // namespace engine

namespace menus {

// The screen that a local game is played on.
inline constexpr const char* localGameScreen = "AdPermScene";

class GameSetup final : public engine::Behaviour<GameSetup>, public net::RoomListener {
public:
    // [Panels]
    engine::Node* mainMenu = nullptr;
    engine::Node* newGameMenu = nullptr;
    engine::Node* gameSetupMenu = nullptr;

    // [Controls]
    engine::TextInput* player1Input = nullptr;
    engine::TextInput* player2Input = nullptr;  // its node is hidden in a game against the computer
    engine::Node* computerDifficulty = nullptr;  // the group of the four toggles
    engine::Toggle* easyToggle = nullptr;
    engine::Toggle* normalToggle = nullptr;
    engine::Toggle* hardToggle = nullptr;
    engine::Toggle* expertToggle = nullptr;
    engine::Node* expertStrengthGroup = nullptr;              // shown while Expert is chosen
    std::array<engine::Toggle*, 5> expertStrengthToggles{};  // strengths 1 to 5

    // [State]
    std::int32_t difficulty = 1;  // = 1 // 0 easy, 1 normal, 2 hard, 3 expert
    std::int32_t expertStrength = 5;  // = 5 // 1 to 5: each step down quarters the expert's work
    bool togglesEnabled = false;  // set once the panel has been prepared; the toggles write only then
    std::int32_t numberOfPlayers = 1;

    // [Operations]
    void updatePlayer1Name();
    void updatePlayer2Name();
    void setNumberOfPlayers(std::int32_t numPlayers);
    void setEasy(engine::Toggle& toggle);
    void setNormal(engine::Toggle& toggle);
    void setHard(engine::Toggle& toggle);
    void setExpert(engine::Toggle& toggle);
    void setExpertStrength(engine::Toggle& toggle, std::int32_t strength);
    void Play();
    void back();

    // [Room service reports, while the panel is shown]
    void onConnectedToMaster() override;
    void onDisconnected(net::DisconnectCause cause) override;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    void prepareOfflineRoom();
    void chooseDifficulty(engine::Toggle& toggle, std::int32_t value, const char* logLine);
    void showExpertStrength();
};

}  // namespace menus
