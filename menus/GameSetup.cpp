#include "menus/GameSetup.h"

#include <algorithm>
#include <string>

#include "engine/App.h"
#include "engine/Node.h"
#include "engine/TextInput.h"
#include "engine/Toggle.h"
#include "menus/PreferenceKeys.h"
#include "net/Multiplayer.h"

namespace menus {

void GameSetup::onEnable() {
    net::Multiplayer& service = net::multiplayer(app());
    service.addListener(*this);
    prepareOfflineRoom();

    engine::PreferenceStore& store = app().prefs();
    // Filling the fields is not an edit: nothing is written back.
    if (player1Input != nullptr) player1Input->setTextWithoutNotify(store.getString(prefs::player1Name));
    if (player2Input != nullptr) player2Input->setTextWithoutNotify(store.getString(prefs::player2Name));

    difficulty = store.getInt(prefs::computerDifficulty, prefs::difficultyDefaultForSetup);
    app().log().line("Player Pref Difficulty: " + std::to_string(difficulty));
    // Stored back so that the key exists from now on: the statistics read it with another default.
    store.setInt(prefs::computerDifficulty, difficulty);

    // Each toggle reads the difficulty afresh: on a second showing the toggles already write, and a
    // toggle turned on here changes it.
    if (easyToggle != nullptr) easyToggle->setIsOn(difficulty == 0);
    if (normalToggle != nullptr) normalToggle->setIsOn(difficulty == 1);
    if (hardToggle != nullptr) hardToggle->setIsOn(difficulty == 2);
    if (expertToggle != nullptr) expertToggle->setIsOn(difficulty == 3);
    // A strength out of range (a hand-edited file) shows as the nearest one; it is written only when chosen.
    expertStrength = std::clamp(store.getInt(prefs::expertStrength, prefs::expertStrengthDefault), 1,
                                static_cast<std::int32_t>(expertStrengthToggles.size()));
    for (std::size_t i = 0; i < expertStrengthToggles.size(); ++i)
        if (expertStrengthToggles[i] != nullptr) expertStrengthToggles[i]->setIsOn(expertStrength == static_cast<std::int32_t>(i) + 1);
    showExpertStrength();
    togglesEnabled = true;
}

void GameSetup::onDisable() {
    if (auto* service = app().findService<net::Multiplayer>()) service->removeListener(*this);
}

void GameSetup::prepareOfflineRoom() {
    net::Multiplayer& service = net::multiplayer(app());
    if (service.isConnected()) {
        // Offline mode counts as connected too, so a second showing lands here and ends in a new room.
        service.disconnect();
    } else if (service.offlineMode()) {
        onConnectedToMaster();
    } else {
        service.setOfflineMode(true);
    }
}

void GameSetup::onConnectedToMaster() {
    app().log().line("Offline mode connected to master");
    net::multiplayer(app()).createRoom("");
}

void GameSetup::onDisconnected(net::DisconnectCause cause) {
    app().log().line(std::string("Disconnect reported: ") + net::causeName(cause));
    net::multiplayer(app()).setOfflineMode(true);
}

void GameSetup::updatePlayer1Name() {
    if (player1Input != nullptr) app().prefs().setString(prefs::player1Name, player1Input->text());
}

void GameSetup::updatePlayer2Name() {
    if (player2Input != nullptr) app().prefs().setString(prefs::player2Name, player2Input->text());
}

void GameSetup::setNumberOfPlayers(std::int32_t numPlayers) {
    app().log().line("Num Players: " + std::to_string(numPlayers));
    numberOfPlayers = numPlayers;
    app().prefs().setInt(prefs::numPlayers, numPlayers);
    const bool againstComputer = numPlayers == 1;
    if (player2Input != nullptr) player2Input->node().setActive(!againstComputer);
    engine::setActiveIfPresent(computerDifficulty, againstComputer);
}

void GameSetup::chooseDifficulty(engine::Toggle& toggle, std::int32_t value, const char* logLine) {
    // A toggle reports being turned off as well; only the one turned on makes the choice.
    if (!togglesEnabled || !toggle.isOn()) return;
    app().log().line(logLine);
    app().prefs().setInt(prefs::computerDifficulty, value);
    difficulty = value;
    showExpertStrength();
}

void GameSetup::showExpertStrength() { engine::setActiveIfPresent(expertStrengthGroup, difficulty == 3); }

void GameSetup::setEasy(engine::Toggle& toggle) { chooseDifficulty(toggle, 0, "Clicked Easy"); }

void GameSetup::setNormal(engine::Toggle& toggle) { chooseDifficulty(toggle, 1, "Clicked Normal"); }

void GameSetup::setHard(engine::Toggle& toggle) { chooseDifficulty(toggle, 2, "Clicked Hard"); }

void GameSetup::setExpert(engine::Toggle& toggle) { chooseDifficulty(toggle, 3, "Clicked Expert"); }

void GameSetup::setExpertStrength(engine::Toggle& toggle, std::int32_t strength) {
    if (!togglesEnabled || !toggle.isOn()) return;
    app().log().line("Clicked Expert Strength " + std::to_string(strength));
    app().prefs().setInt(prefs::expertStrength, strength);
    expertStrength = strength;
}

void GameSetup::Play() { net::multiplayer(app()).loadScreen(localGameScreen); }

void GameSetup::back() {
    // The offline room stays; showing the panel again prepares a new one anyway.
    engine::setActiveIfPresent(gameSetupMenu, false);
    engine::setActiveIfPresent(mainMenu, false);
    engine::setActiveIfPresent(newGameMenu, true);
}

}  // namespace menus
