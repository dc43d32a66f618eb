/*
 * Builds the invitation text and hands it to the share sheet or the clipboard. In onEnable both
 * buttons ask the same offersShareSheet question and act on opposite answers, so one of the pair
 * stays active. The text is put together only at the press, from the code and link held then.
 */
#include "menus/ShareCodeScript.h"

#include "engine/App.h"
#include "engine/Node.h"
#include "services/ShareSheet.h"

namespace menus {

std::string shareText(const std::string& gameCode) { return "Join me with Pellandry Game ID: " + gameCode; }

std::string invitationText(const std::string& gameCode, const std::string& link) {
    return link.empty() ? shareText(gameCode) : shareText(gameCode) + " " + link;
}

bool offersShareSheet(const std::string& platformName) { return platformName == "Android" || platformName == "iOS"; }

bool offersShareSheet(engine::App& device) {
    if (offersShareSheet(device.platformName())) return true;
    // Only on Web does the service decide; a phone has already passed by name alone.
    return device.platformName() == "Web" && device.findService<services::ShareSheet>() != nullptr;
}

// Each time it is shown, not only the first: the lobby shows it for every room it creates.
void ShareCodeScript::onEnable() {
    if (!offersShareSheet(app())) node().setActive(false);
}

void ShareCodeScript::OnButtonPress() {
    engine::App& device = app();
    auto* sheet = device.findService<services::ShareSheet>();
    // Can happen on a phone, where the button shows without the service being looked up.
    if (sheet == nullptr) {
        device.log().warning("No share sheet on this device");
        return;
    }
    // Captures the device, not this, so the result can be logged without the button.
    sheet->share(invitationText(gameCode, link), [&device](services::ShareResult result, const std::string& chosenApp) {
        device.log().line(std::string("Share result: ") + services::shareResultName(result) +
                          ", selected app: " + chosenApp);
    });
}

void CopyGameCode::onEnable() {
    if (offersShareSheet(app())) node().setActive(false);
}

void CopyGameCode::OnButtonPress() {
    app().setClipboardText(invitationText(gameCode, link));
    app().log().line("Copied the game code to the clipboard");
}

}  // namespace menus
