#pragma once
// ShareCodeScript: the share button of the lobby's waiting view. It passes the game code on through the
// phone's share sheet, and hides itself whenever it is shown where there is none (anywhere but Android and iOS).
//
// On a page the code is also a link (menus/Invitation.h), and both buttons pass the link on with the text.
//
// CopyGameCode is the desktop's counterpart beside it: a player at a computer passes the code by chat, so
// the button puts the same invitation on the clipboard. It hides itself where the share sheet is offered.

#include <string>

#include "engine/Component.h"

namespace engine {
class App;
}

namespace menus {

// "Join me with Pellandry Game ID: " followed by the code.
std::string shareText(const std::string& gameCode);

// The invitation passed on: shareText, then the link to the game when there is one (on a page).
std::string invitationText(const std::string& gameCode, const std::string& link);

// Whether the platform offers the native share sheet.
bool offersShareSheet(const std::string& platformName);
// Whether this device does: a phone, or a page in a browser that has the system's share sheet (the page
// gives itself a ShareSheet service only then).
bool offersShareSheet(engine::App& device);

class ShareCodeScript final : public engine::Behaviour<ShareCodeScript> {
public:
    std::string gameCode;
    std::string link;  // = none // the invitation link, on a page

    void SetGameCode(const std::string& code) { gameCode = code; }
    void OnButtonPress();

protected:
    void onEnable() override;
};

class CopyGameCode final : public engine::Behaviour<CopyGameCode> {
public:
    std::string gameCode;
    std::string link;  // = none // the invitation link, on a page

    void SetGameCode(const std::string& code) { gameCode = code; }
    void OnButtonPress();

protected:
    void onEnable() override;
};

}  // namespace menus
