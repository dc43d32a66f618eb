#include "menus/SettingsController.h"

#include <string>

#include "engine/App.h"
#include "engine/TextLabel.h"
#include "engine/Toggle.h"
#include "menus/PreferenceKeys.h"

namespace menus {

bool fourColourDeckOn(const engine::PreferenceStore& prefs) { return prefs.getInt(prefs::fourColourDeck) == 1; }

bool soundMuted(const engine::PreferenceStore& prefs) { return prefs.getInt(prefs::soundMuted) == 1; }

engine::SuitColours suitColoursFor(bool fourColourDeck) {
    engine::SuitColours colours;  // black spades and clubs, red hearts and diamonds
    if (fourColourDeck) {
        // Dark enough to read as well as the red on white; the green is a little lighter than the red,
        // so that the two differ by more than their hue.
        colours.diamonds = {0.10f, 0.33f, 0.80f, 1};
        colours.clubs = {0.02f, 0.55f, 0.25f, 1};
    }
    return colours;
}

void showSuitColours(engine::App& app) { app.backend().setSuitColours(suitColoursFor(fourColourDeckOn(app.prefs()))); }

void playSound(engine::App& app, engine::Sound sound) {
    if (!soundMuted(app.prefs())) app.backend().playSound(sound);
}

void SettingsController::onStart() {
    if (fourColourToggle != nullptr) fourColourToggle->setIsOnWithoutNotify(fourColourDeckOn(app().prefs()));
    const bool heard = app().backend().soundAvailable();
    if (soundToggle != nullptr) {
        soundToggle->setIsOnWithoutNotify(heard && !soundMuted(app().prefs()));
        soundToggle->interactable = heard;
    }
    if (soundCaption != nullptr && !heard) soundCaption->text = soundUnavailableCaption;
    showSuitColours(app());
}

void SettingsController::setFourColourDeck(engine::Toggle& toggle) {
    app().prefs().setInt(prefs::fourColourDeck, toggle.isOn() ? 1 : 0);
    app().log().line(std::string("Four-colour deck: ") + (toggle.isOn() ? "on" : "off"));
    showSuitColours(app());
}

void SettingsController::setSound(engine::Toggle& toggle) {
    // Without an audio device there is nothing to turn on, and the choice stored stays as it was.
    if (!app().backend().soundAvailable()) return;
    app().prefs().setInt(prefs::soundMuted, toggle.isOn() ? 0 : 1);
    app().log().line(std::string("Sound: ") + (toggle.isOn() ? "on" : "off"));
    // The tap a card makes, so that the player hears what was turned on.
    if (toggle.isOn()) playSound(app(), engine::Sound::cardPlaced);
}

}  // namespace menus
