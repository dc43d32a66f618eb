// The menu screen's two settings: what the stored keys mean, the colour each suit is inked in, and the
// toggles that keep them in the profile.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/Node.h"
#include "engine/TextLabel.h"
#include "engine/Toggle.h"
#include "engine/headless/HeadlessBackend.h"
#include "menus/PreferenceKeys.h"
#include "menus/SettingsController.h"
#include "tests/support/ProfileDir.h"
#include "tests/support/QuietDevice.h"

namespace {

namespace prefs = menus::prefs;
using engine::Sound;

engine::HeadlessBackend& backendOf(engine::App& app) { return dynamic_cast<engine::HeadlessBackend&>(app.backend()); }

// The colour a person names: by the channel that stands out, or black when none is lit.
std::string nameOf(engine::Color c) {
    if (c.r < 0.2f && c.g < 0.2f && c.b < 0.2f) return "black";
    if (c.r > c.g + 0.4f && c.r > c.b + 0.4f) return "red";
    if (c.g > c.r + 0.3f && c.g > c.b + 0.2f) return "green";
    if (c.b > c.r + 0.4f && c.b > c.g + 0.3f) return "blue";
    return "unnamed";
}

struct Inks {
    std::string spades, hearts, diamonds, clubs;
    friend bool operator==(const Inks&, const Inks&) = default;
};

Inks namesOf(const engine::SuitColours& c) { return {nameOf(c.spades), nameOf(c.hearts), nameOf(c.diamonds), nameOf(c.clubs)}; }

void PrintTo(const Inks& i, std::ostream* out) { *out << i.spades << " " << i.hearts << " " << i.diamonds << " " << i.clubs; }

// [Four-colour deck] The stored value, what it means, and the ink of each suit.
TEST(Settings, TheStoredDeckSettingGivesEachSuitItsColour) {
    struct Case {
        int stored;  // -1: absent
        Inks inks;
    };
    const Inks twoColours{"black", "red", "red", "black"};
    const Inks fourColours{"black", "red", "blue", "green"};
    for (const Case& c : {Case{-1, twoColours}, Case{0, twoColours}, Case{1, fourColours}, Case{2, twoColours}}) {
        SCOPED_TRACE(c.stored);
        engine::App app(test::quietOptions());
        if (c.stored >= 0) app.prefs().setInt(prefs::fourColourDeck, c.stored);
        menus::showSuitColours(app);
        EXPECT_EQ(namesOf(backendOf(app).suitColours()), c.inks);
    }
    EXPECT_EQ(menus::suitColoursFor(false), engine::SuitColours{}) << "off is the backend's own two-colour deck";
}

// A menu screen with the settings' two toggles, started.
struct SettingsScreen {
    explicit SettingsScreen(engine::App& device) : app(device) {
        app.registerScreen("MainMenu", [](engine::App&, engine::Node& root) {
            auto& c = root.createChild("SettingsController").addComponent<menus::SettingsController>();
            c.fourColourToggle = &root.createChild("FourColourToggle").addComponent<engine::Toggle>();
            c.soundToggle = &root.createChild("SoundToggle").addComponent<engine::Toggle>();
            c.soundCaption = &c.soundToggle->node().createChild("Label").addComponent<engine::TextLabel>("Sound", 44);
            c.fourColourToggle->onValueChanged = [&c](engine::Toggle& t) { c.setFourColourDeck(t); };
            c.soundToggle->onValueChanged = [&c](engine::Toggle& t) { c.setSound(t); };
        });
        app.loadScreen("MainMenu");
        app.step(0.016);
        settings = app.findFirstActive<menus::SettingsController>();
    }
    engine::App& app;
    menus::SettingsController* settings = nullptr;
};

// [Settings] A first run shows the deck's two colours and the sound on, and stores nothing until a
// toggle is pressed.
TEST(Settings, AFirstRunShowsBothDefaultsAndStoresNothing) {
    engine::App app(test::quietOptions());
    SettingsScreen screen(app);
    EXPECT_FALSE(screen.settings->fourColourToggle->isOn());
    EXPECT_TRUE(screen.settings->soundToggle->isOn());
    EXPECT_FALSE(app.prefs().hasKey(prefs::fourColourDeck));
    EXPECT_FALSE(app.prefs().hasKey(prefs::soundMuted));
    EXPECT_EQ(backendOf(app).suitColours(), menus::suitColoursFor(false));
}

// [Settings] Each press stores the setting and takes effect at once; the next run of the game finds both.
TEST(Settings, TheTogglesKeepTheirSettingsInTheProfile) {
    test::ProfileDir profile;
    {
        engine::App app(profile.options());
        SettingsScreen screen(app);
        ASSERT_TRUE(screen.settings->fourColourToggle->click());
        EXPECT_EQ(app.prefs().getInt(prefs::fourColourDeck), 1);
        EXPECT_EQ(namesOf(backendOf(app).suitColours()).diamonds, "blue") << "the cards change as the toggle does";

        ASSERT_TRUE(screen.settings->soundToggle->click());
        EXPECT_EQ(app.prefs().getInt(prefs::soundMuted), 1);
        menus::playSound(app, Sound::roundEnd);
        EXPECT_TRUE(backendOf(app).playedSounds().empty());
    }
    engine::App app(profile.options());
    SettingsScreen screen(app);
    EXPECT_TRUE(screen.settings->fourColourToggle->isOn());
    EXPECT_FALSE(screen.settings->soundToggle->isOn());
    EXPECT_EQ(namesOf(backendOf(app).suitColours()).clubs, "green");

    // Back to the defaults: turning the sound on again plays a tap, so the player hears what came back.
    ASSERT_TRUE(screen.settings->fourColourToggle->click());
    ASSERT_TRUE(screen.settings->soundToggle->click());
    EXPECT_EQ(app.prefs().getInt(prefs::fourColourDeck, -1), 0);
    EXPECT_EQ(app.prefs().getInt(prefs::soundMuted, -1), 0);
    EXPECT_EQ(backendOf(app).suitColours(), menus::suitColoursFor(false));
    EXPECT_EQ(backendOf(app).playedSounds(), std::vector<Sound>{Sound::cardPlaced});
}

// [Settings] Without an audio device the sound toggle says so: off, and no press turns it on, whatever
// the profile holds; the stored choice stays for the next run on a machine with sound.
TEST(Settings, WithoutAnAudioDeviceTheSoundToggleIsUnavailableAndTheChoiceKept) {
    for (const int stored : {-1, 0, 1}) {
        SCOPED_TRACE(stored);
        engine::App app(test::quietOptions());
        backendOf(app).setSoundAvailable(false);
        if (stored >= 0) app.prefs().setInt(prefs::soundMuted, stored);
        SettingsScreen screen(app);
        engine::Toggle& toggle = *screen.settings->soundToggle;
        EXPECT_FALSE(toggle.isOn());
        EXPECT_FALSE(toggle.interactable);
        EXPECT_EQ(screen.settings->soundCaption->text, menus::soundUnavailableCaption);
        toggle.click();
        screen.settings->setSound(toggle);  // as a change reported all the same
        EXPECT_FALSE(toggle.isOn());
        EXPECT_EQ(app.prefs().getInt(prefs::soundMuted, -1), stored);
        EXPECT_TRUE(backendOf(app).playedSounds().empty());
    }
    engine::App app(test::quietOptions());
    SettingsScreen screen(app);
    EXPECT_EQ(screen.settings->soundCaption->text, "Sound") << "with an audio device the caption stays";
    EXPECT_TRUE(screen.settings->soundToggle->interactable);
}

}  // namespace
