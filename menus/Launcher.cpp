#include "menus/Launcher.h"

#include <utility>

#include "engine/App.h"
#include "engine/Button.h"
#include "engine/Node.h"
#include "engine/TextInput.h"
#include "engine/TextLabel.h"
#include "menus/Invitation.h"
#include "menus/JoinRefusal.h"
#include "menus/PreferenceKeys.h"
#include "menus/ShareCodeScript.h"
#include "net/Multiplayer.h"

namespace menus {

namespace {

constexpr const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::size_t gameCodeLength = 4;
// Codes drawn in a row when each one is taken: with 26^4 codes, more than a few means the relay is nearly
// full of rooms, and drawing on would not help.
constexpr int maxCodesDrawn = 8;

constexpr const char* unableToConnect = "Unable to connect to server. Verify internet is available.";
constexpr const char* errorConnecting = "Error connecting to server. Please try again later.";
constexpr const char* atCapacity = "Server at capacity. Try again later.";
constexpr const char* notConnected = "Not connected to server. Please go back and try again.";

// The status line, with what went wrong after it when that is known.
std::string withReason(const std::string& line, const std::string& reason) {
    return reason.empty() ? line : line + " (" + reason + ")";
}

// Upper-cases what the culture of a desktop device upper-cases: the Latin letters with and without marks.
char32_t upperCase(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 32;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
    if (c == 0xFF) return 0x178;
    return c;
}

void setShown(engine::Button* button, bool shown) {
    if (button != nullptr) button->node().setActive(shown);
}

void setShown(engine::TextInput* input, bool shown) {
    if (input != nullptr) input->node().setActive(shown);
}

}  // namespace

std::string Launcher::GetRandomRoomName(int length, engine::Random& random) {
    std::string name;
    for (int i = 0; i < length; ++i) name += letters[random.nextIntBelow(0, 26)];
    return name;
}

void Launcher::onStart() {
    if (joinGameInput != nullptr)
        joinGameInput->inputCheck = [](const std::string&, std::size_t, char32_t typed) { return upperCase(typed); };
}

void Launcher::onEnable() {
    net::multiplayer(app()).addListener(*this);
    initialize();
}

void Launcher::onDisable() {
    if (auto* service = app().findService<net::Multiplayer>()) service->removeListener(*this);
}

// [Views]

void Launcher::showStatus(const std::string& text) {
    if (status == nullptr) return;
    if (auto* line = status->getComponent<engine::TextLabel>()) line->text = text;
    status->setActive(true);
}

void Launcher::showChoice(bool shown) {
    setShown(player1Input, shown);
    setShown(createRoomButton, shown);
    setShown(joinRoomButton, shown);
}

void Launcher::initialize() {
    isInCreateRoomMenu = false;
    isInJoinRoomMenu = false;
    createWhenOut = false;
    creating = false;
    showChoice(false);
    setShown(joinGameInput, false);
    setShown(readyButton, false);
    setShown(shareButton, false);
    setShown(copyButton, false);
    showStatus("Connecting...");
    engine::setActiveIfPresent(instruction, false);
    // The nickname follows the field from here on, also for a name that only comes from the store.
    if (player1Input != nullptr) player1Input->setText(app().prefs().getString(prefs::player1Name));
    Connect();
}

void Launcher::Connect() {
    app().log().line("In Connect!!!!");
    net::Multiplayer& service = net::multiplayer(app());
    if (service.isConnected()) {
        app().log().line("Already Connected");
        onConnectedToMaster();
        return;
    }
    app().log().line("Connecting");
    service.setGameVersion(gameVersion);
    service.connectUsingSettings();
}

void Launcher::onConnectedToMaster() {
    app().log().line("Connected to master server");
    // Out of a room left by back while a new one is being made: the creating view stays.
    if (creating || createWhenOut) return;
    engine::setActiveIfPresent(status, false);
    showChoice(true);
    followInvitation();
}

void Launcher::acceptInvitation(std::string code, std::string refusal) {
    invitedCode = std::move(code);
    invitationRefusal = std::move(refusal);
    const net::Multiplayer& service = net::multiplayer(app());
    if (node().activeInHierarchy() && service.isConnected() && !service.inRoom() && !creating) followInvitation();
}

void Launcher::followInvitation() {
    if (!invitationRefusal.empty()) {
        showStatus(std::exchange(invitationRefusal, {}));
        return;
    }
    if (invitedCode.empty()) return;
    if (app().prefs().getString(prefs::player1Name).empty()) {
        // The first time: the name, then Join Game takes the player into the invited game.
        showStatus("Enter your name, then Join Game to join " + invitedCode + ".");
        return;
    }
    joinRoom();
}

void Launcher::onDisconnected(net::DisconnectCause cause) {
    const std::string& reason = net::multiplayer(app()).disconnectReason();
    app().log().warning(std::string("Disconnected from server: ") + net::causeName(cause) +
                        (reason.empty() ? "" : ": " + reason));
    createWhenOut = false;
    creating = false;
    switch (cause) {
        case net::DisconnectCause::exceptionOnConnect: showStatus(withReason(unableToConnect, reason)); break;
        case net::DisconnectCause::maxConcurrentUsers: showStatus(atCapacity); break;
        default: showStatus(withReason(errorConnecting, reason)); break;
    }
}

// [Name]

void Launcher::updatePlayer1Name() {
    if (player1Input == nullptr) return;
    net::Multiplayer& service = net::multiplayer(app());
    service.setNickname(player1Input->text());
    app().log().line("My  Nickname: " + service.nickname());
}

// [Creating]

void Launcher::rememberName() {
    // The name used online is this device's name from then on; an empty field keeps the one there was.
    if (player1Input == nullptr || player1Input->text().empty()) return;
    app().prefs().setString(prefs::player1Name, player1Input->text());
}

void Launcher::createRoom() {
    rememberName();
    showChoice(false);
    showStatus("Creating Room...");
    codesDrawn = 0;
    // Back from the waiting view leaves the room, and the relay has not confirmed it yet: a create now would
    // be refused, so it waits for the leave.
    if (net::multiplayer(app()).inRoom()) {
        createWhenOut = true;
        return;
    }
    askForRoom();
}

void Launcher::askForRoom() {
    if (!randomReady) {
        random = app().newRandom();
        randomReady = true;
    }
    ++codesDrawn;
    creating = true;
    roomName = GetRandomRoomName(static_cast<int>(gameCodeLength), random);
    net::multiplayer(app()).createRoom(roomName, {maxPlayersPerRoom, playerTtlMs, emptyRoomTtlMs});
}

void Launcher::onCreatedRoom() {
    app().log().line("Room created");
    creating = false;
    isInCreateRoomMenu = true;
    const std::string link = invitationPage.empty() ? std::string() : invitationLink(invitationPage, roomName);
    showStatus(link.empty() ? "Game ID: " + roomName : "Game ID: " + roomName + "\n" + link);
    if (instruction != nullptr) {
        if (auto* text = instruction->getComponent<engine::TextLabel>())
            text->text = "Give this code to your opponent to join you.";
        instruction->setActive(true);
    }
    if (shareButton != nullptr) {
        shareButton->node().setActive(true);
        if (auto* share = shareButton->node().getComponent<ShareCodeScript>()) {
            share->SetGameCode(roomName);
            share->link = link;
        }
    }
    if (copyButton != nullptr) {
        copyButton->node().setActive(true);
        if (auto* copy = copyButton->node().getComponent<CopyGameCode>()) {
            copy->SetGameCode(roomName);
            copy->link = link;
        }
    }
}

void Launcher::onCreateRoomFailed(short code, const std::string& message) {
    app().log().line("Create room failed: " + std::to_string(code) + " " + message);
    // Only a code that is taken is worth another draw; any other failure would fail again alike.
    if (code == net::errorRoomNameTaken && codesDrawn < maxCodesDrawn) return askForRoom();
    creating = false;
    if (code == net::errorMaxConcurrentUsers) showStatus(atCapacity);
    else if (code == net::errorServerClosing) showStatus("Server closing for an update. Try again in a minute.");
    else if (code == net::errorNotConnected) showStatus(notConnected);
    else if (code == net::errorRoomNameTaken) showStatus("No free game code was found. Please try again.");
    else showStatus(withReason("Failed to create game. Please try again.", message));
}

void Launcher::onPlayerEnteredRoom(const net::Member& member) {
    app().log().line("Player joined: " + member.textForm());
    net::multiplayer(app()).loadScreen(onlineGameScreen);
}

void Launcher::onLeftRoom() {
    // The room left by back is left: the create pressed meanwhile goes ahead.
    if (std::exchange(createWhenOut, false)) askForRoom();
}

// [Joining]

void Launcher::joinRoom() {
    rememberName();
    // As player 2 of a local game too, the way a joiner's name always was kept.
    if (player1Input != nullptr && !player1Input->text().empty())
        app().prefs().setString(prefs::player2Name, player1Input->text());
    isInJoinRoomMenu = true;
    if (joinGameInput != nullptr) {
        joinGameInput->setText("");
        joinGameInput->node().setActive(true);
    }
    if (readyButton != nullptr) {
        readyButton->node().setActive(true);
        readyButton->interactable = false;
    }
    showChoice(false);
    if (invitedCode.empty() || joinGameInput == nullptr) return;
    joinGameInput->setText(std::exchange(invitedCode, {}));
    ready();
}

void Launcher::updateJoinRoomName() {
    if (readyButton == nullptr || joinGameInput == nullptr) return;
    readyButton->interactable = engine::decodeUtf8(joinGameInput->text()).size() == gameCodeLength;
}

void Launcher::ready() {
    showStatus("Joining...");
    net::multiplayer(app()).joinRoom(joinGameInput != nullptr ? joinGameInput->text() : "");
}

void Launcher::onJoinedRoom() {
    app().log().line("Joined room successfully!");
    net::Multiplayer& service = net::multiplayer(app());
    // A joining device that finds itself host came into a room whose creator has gone: nobody would ever
    // bring it to the game, so it leaves again and says why.
    if (isInJoinRoomMenu && service.isHost()) {
        service.leaveRoom(false);
        showStatus("That game has ended. Ask your opponent for a new code.");
    }
}

void Launcher::onJoinRoomFailed(short code, const std::string& message) {
    app().log().line("Join room failed: " + std::to_string(code) + " " + message);
    if (code == net::errorGameDoesNotExist) showStatus("Invalid Game ID. Please verify and try again.");
    else if (code == net::errorMaxConcurrentUsers) showStatus(atCapacity);
    else if (code == net::errorNotConnected) showStatus(notConnected);
    else showStatus("Failed to join game (" + joinRefusalCause(code, message) + "). Please try again.");
}

// [Back]

void Launcher::back() {
    net::Multiplayer& service = net::multiplayer(app());
    createWhenOut = false;
    creating = false;
    if (isInCreateRoomMenu) {
        isInCreateRoomMenu = false;
        engine::setActiveIfPresent(instruction, false);
        setShown(shareButton, false);
        setShown(copyButton, false);
        service.leaveRoom(true);
        setShown(createRoomButton, true);
        setShown(joinRoomButton, true);
        return;
    }
    if (isInJoinRoomMenu) {
        isInJoinRoomMenu = false;
        // A join still under way would otherwise land this device in a room from the choice view.
        if (service.inRoom()) service.leaveRoom(false);
        engine::setActiveIfPresent(status, false);
        showChoice(true);
        setShown(joinGameInput, false);
        setShown(readyButton, false);
        return;
    }
    service.disconnect();
    engine::setActiveIfPresent(gameSetupMenuOnline, false);
    engine::setActiveIfPresent(mainMenu, false);
    engine::setActiveIfPresent(newGameMenu, true);
}

}  // namespace menus
