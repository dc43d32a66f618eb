#pragma once
// SettingsController: the two settings of the menu screen, a four-colour deck and the sound, each a
// toggle kept in the profile; and the rules that the rest of the game reads them by.
//
// The four-colour deck keeps the suits' shapes and changes their ink: spades black, hearts red, diamonds
// blue, clubs green, so that no two suits share a colour. The device's backend is told at once, so the
// cards already on screen (the falling cards behind the menu) change as the toggle does.
//
// Sounds go through playSound, which stays quiet when the player has muted them; a device without sound
// (headless, or a window with no audio device) plays nothing either way. Where the backend has no audio
// device the sound toggle shows it: off, greyed and captioned as unavailable, while the stored choice is
// kept for a machine that has one.

#include "engine/Component.h"
#include "engine/Sound.h"
#include "engine/SuitColours.h"

namespace engine {
class App;
class PreferenceStore;
class TextLabel;
class Toggle;
}  // namespace engine

namespace menus {

// The sound toggle's caption on a device without an audio device (the log says why).
inline constexpr const char* soundUnavailableCaption = "Sound: unavailable";

bool fourColourDeckOn(const engine::PreferenceStore& prefs);
bool soundMuted(const engine::PreferenceStore& prefs);
// The ink of each suit: the classic two colours, or four.
engine::SuitColours suitColoursFor(bool fourColourDeck);
// Tells the device's backend the suit colours the profile asks for.
void showSuitColours(engine::App& app);
// Plays a sound, unless the player has muted them.
void playSound(engine::App& app, engine::Sound sound);

class SettingsController final : public engine::Behaviour<SettingsController> {
public:
    // [Controls] check boxes, each on its own
    engine::Toggle* fourColourToggle = nullptr;
    engine::Toggle* soundToggle = nullptr;  // on: sounds are heard
    engine::TextLabel* soundCaption = nullptr;  // = none // says so when the device has no sound

    // Bound to the toggles: store the new state and apply it.
    void setFourColourDeck(engine::Toggle& toggle);
    void setSound(engine::Toggle& toggle);

protected:
    // Shows the stored settings on the toggles (without storing anything) and the suit colours on the cards.
    void onStart() override;
};

}  // namespace menus
