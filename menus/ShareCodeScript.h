#pragma once
// ShareCodeScript: the share button of the lobby's waiting view. It passes the game code on through the
// phone's share sheet, and hides itself whenever it is shown where there is none (anywhere but Android and iOS).
//
// CopyGameCode is the desktop's counterpart beside it: a player at a computer passes the code by chat, so
// the button puts the same invitation on the clipboard. It hides itself where the share sheet is offered.

#include <string>

#include "engine/Component.h"

namespace menus {

// "Join me with Pellandry Game ID: " followed by the code.
std::string shareText(const std::string& gameCode);

// Whether the platform offers the native share sheet.
bool offersShareSheet(const std::string& platformName);

class ShareCodeScript final : public engine::Behaviour<ShareCodeScript> {
public:
    std::string gameCode;

    void SetGameCode(const std::string& code) { gameCode = code; }
    void OnButtonPress();

protected:
    void onEnable() override;
};

class CopyGameCode final : public engine::Behaviour<CopyGameCode> {
public:
    std::string gameCode;

    void SetGameCode(const std::string& code) { gameCode = code; }
    void OnButtonPress();

protected:
    void onEnable() override;
};

}  // namespace menus
