// The menu screen's settings in a real window: the two check boxes under the main menu, each press kept
// in the profile at once, and a game that starts and quits cleanly whether or not the machine has a sound
// device. SDL's "disk" audio driver stands in for a sound card where the test listens to what is played.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "GameSession.h"
#include "Layout.h"
#include "Looks.h"
#include "XSession.h"

namespace test {
namespace {

using Clock = std::chrono::steady_clock;

const std::filesystem::path artefacts = windowArtefacts();
constexpr int windowWidth = 540;
constexpr int windowHeight = 960;

std::string textOf(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A session of this window's size on a fresh profile (which may be given a prefs.json first), with the
// waits these tests share.
struct SettingsSession : Session {
    explicit SettingsSession(const std::string& testName, const std::string& prefsJson = "",
                             std::vector<std::string> extraEnvironment = {})
        : Session(testName, startOn(prefsJson, std::move(extraEnvironment))) {}

    static GameStart startOn(const std::string& prefsJson, std::vector<std::string> extraEnvironment) {
        GameStart start{.environment = std::move(extraEnvironment), .width = windowWidth, .height = windowHeight};
        if (!prefsJson.empty()) start.profileFiles.emplace_back("prefs.json", prefsJson);
        return start;
    }

    bool waitToSee(const std::function<bool(const Image&)>& holds, const std::string& what, Image* last) const {
        return Session::waitToSee(holds, 10s, what, last);
    }
    // Waits for the profile's prefs.json to hold a text.
    bool stored(const std::string& entry) const {
        const auto by = Clock::now() + 10s;
        while (textOf(profile / "prefs.json").find(entry) == std::string::npos && Clock::now() < by)
            std::this_thread::sleep_for(50ms);
        return textOf(profile / "prefs.json").find(entry) != std::string::npos;
    }
    std::size_t logLinesSaying(const std::string& text) const {
        const std::string said = textOf(log);
        std::size_t lines = 0;
        for (std::size_t at = said.find(text); at != std::string::npos; at = said.find(text, at + 1)) ++lines;
        return lines;
    }
};

// The check box at the left end of a toggle: its mark is drawn in light ink, and a tick fills it.
double lightShare(const Image& shot, const GameWindow& window, const Rect& toggle) {
    const Rect box{toggle.x + toggle.h * 0.14f, toggle.y + toggle.h * 0.25f, toggle.h * 0.5f, toggle.h * 0.5f};
    return shot.shareOf(window.toWindow(box), [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; });
}

TEST(SettingsWindow, TheTwoSettingsAreKeptInTheProfileAsTheyArePressed) {
    // A sound card, which the disk driver stands in for: without one the sound cannot be turned on.
    SettingsSession session("settings", "", {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + (artefacts / "logs" / "settings-output.raw").string()});
    ASSERT_TRUE(session.window) << "no game window within 30 s";
    const GameWindow& window = *session.window;
    const Layout menu = Layout::ofMenuScreen({"PlayButton", "QuitButton", "FourColourToggle", "SoundToggle"});

    // A first run: the deck's two colours (an empty box) and the sound on (a ticked one).
    Image shot;
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return showsButton(s, window, menu["PlayButton"]); }, "main-menu", &shot));
    session.save(shot, "1-defaults");
    const double emptyBox = lightShare(shot, window, menu["FourColourToggle"]);
    const double tickedBox = lightShare(shot, window, menu["SoundToggle"]);
    EXPECT_GT(tickedBox, emptyBox + 0.1) << "the sound's box is not ticked, or the deck's is";

    window.tap(menu.centreOf("FourColourToggle"));
    EXPECT_TRUE(session.stored("\"fourColourDeck\": 1")) << textOf(session.profile / "prefs.json");
    window.tap(menu.centreOf("SoundToggle"));
    EXPECT_TRUE(session.stored("\"soundMuted\": 1")) << textOf(session.profile / "prefs.json");
    ASSERT_TRUE(session.waitToSee(
        [&](const Image& s) {
            return lightShare(s, window, menu["FourColourToggle"]) > emptyBox + 0.1 &&
                   lightShare(s, window, menu["SoundToggle"]) < tickedBox - 0.1;
        },
        "toggled", &shot))
        << "the boxes do not show the new settings";
    session.save(shot, "2-four-colours-muted");

    window.tap(menu.centreOf("QuitButton"));
    EXPECT_EQ(session.game->waitForExit(10s), std::optional<int>(0)) << "Quit did not end the game cleanly";
    EXPECT_LE(session.logLinesSaying("Sound is off"), 1u) << "a machine without sound is said so once:\n" << textOf(session.log);
}

// Without an audio device the sound's box is never ticked, whatever the profile holds and however it is
// pressed, and the choice in the profile stays for a machine with sound.
TEST(SettingsWindow, WithoutAnAudioDeviceTheSoundCannotBeTurnedOn) {
    SettingsSession session("no-sound", "{\"soundMuted\": 0}\n", {"SDL_AUDIODRIVER=no-such-driver"});
    ASSERT_TRUE(session.window) << "no game window within 30 s";
    const GameWindow& window = *session.window;
    const Layout menu = Layout::ofMenuScreen({"PlayButton", "FourColourToggle", "SoundToggle"});
    Image shot;
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return showsButton(s, window, menu["PlayButton"]); }, "main-menu", &shot));
    const double emptyBox = lightShare(shot, window, menu["FourColourToggle"]);
    EXPECT_LE(lightShare(shot, window, menu["SoundToggle"]), emptyBox + 0.05) << "the sound's box is ticked";
    window.tap(menu.centreOf("SoundToggle"));
    window.tap(menu.centreOf("FourColourToggle"));
    ASSERT_TRUE(session.stored("\"fourColourDeck\": 1")) << textOf(session.profile / "prefs.json");
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return lightShare(s, window, menu["FourColourToggle"]) > emptyBox + 0.1; },
                                  "deck-ticked", &shot));
    session.save(shot, "sound-unavailable");
    EXPECT_LE(lightShare(shot, window, menu["SoundToggle"]), emptyBox + 0.05) << "a press ticked the sound's box";
    EXPECT_NE(textOf(session.profile / "prefs.json").find("\"soundMuted\": 0"), std::string::npos)
        << textOf(session.profile / "prefs.json");
    EXPECT_EQ(session.logLinesSaying("Sound is off"), 1u) << textOf(session.log);
}

// The samples that the disk driver wrote, as the device took them (mono floats, as the game asks).
std::vector<float> samplesIn(const std::filesystem::path& file) {
    const std::string bytes = textOf(file);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

bool audible(float sample) { return std::abs(sample) > 0.001f; }

std::size_t audibleSamples(const std::vector<float>& samples) {
    return static_cast<std::size_t>(std::count_if(samples.begin(), samples.end(), audible));
}

// A tap is under a tenth of a second: 4,800 samples at the device's 48 kHz.
constexpr std::size_t tapSamples = 4800;

// How many samples the device has played once a tap's length of silence followed the last sound (the disk
// driver writes silence too, at the device's pace): a sound under way is then over.
std::size_t playedOnceQuiet(const std::filesystem::path& output) {
    const auto by = Clock::now() + 10s;
    for (;;) {
        const std::vector<float> samples = samplesIn(output);
        const auto lastHeard = std::find_if(samples.rbegin(), samples.rend(), audible);
        if (static_cast<std::size_t>(lastHeard - samples.rbegin()) > tapSamples || Clock::now() > by) return samples.size();
        std::this_thread::sleep_for(20ms);
    }
}

// The audible samples of the first sound after `from`: a tap's length from its first audible sample, once
// the device has played that far (the computer's answer comes later than that).
std::size_t firstSoundAfter(const std::filesystem::path& output, std::size_t from) {
    const auto by = Clock::now() + 10s;
    for (;;) {
        const std::vector<float> samples = samplesIn(output);
        const auto first = std::find_if(samples.begin() + static_cast<std::ptrdiff_t>(std::min(from, samples.size())), samples.end(), audible);
        if (first != samples.end() && samples.end() - first >= static_cast<std::ptrdiff_t>(tapSamples))
            return static_cast<std::size_t>(std::count_if(first, first + tapSamples, audible));
        if (Clock::now() > by) return 0;
        std::this_thread::sleep_for(20ms);
    }
}

// A card tapped into a cell is heard: the device's output holds its tap, after nothing but silence at
// the menus. The game is played with the four-colour deck, for a person to see in the screenshot.
TEST(SettingsWindow, ACardThatLandsIsHeard) {
    const std::filesystem::path output = artefacts / "logs" / "sound-output.raw";
    std::filesystem::remove(output);
    SettingsSession session("sound", "{\"fourColourDeck\": 1}\n", {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + output.string()});
    ASSERT_TRUE(session.window) << "no game window within 30 s";
    const GameWindow& window = *session.window;
    const Layout menu = Layout::ofMenuScreen({"PlayButton", "SinglePlayerButton", "StartGameButton"});
    const Layout table = Layout::ofGameScreen({"H0", "MenuButton", "QuitButton"});
    Image shot;

    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return showsButton(s, window, menu["PlayButton"]); }, "main-menu", &shot));
    EXPECT_EQ(session.logLinesSaying("Sound is off"), 0u) << textOf(session.log);
    window.tap(menu.centreOf("PlayButton"));
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return showsButton(s, window, menu["SinglePlayerButton"]); }, "chooser", &shot));
    window.tap(menu.centreOf("SinglePlayerButton"));
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return showsButton(s, window, menu["StartGameButton"]); }, "setup", &shot));
    EXPECT_EQ(audibleSamples(samplesIn(output)), 0u) << "a sound at the menus";
    window.tap(menu.centreOf("StartGameButton"));
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return cardShare(s, window, table["Space12"]) > 0.45; }, "game-start", &shot));

    // The computer may move first (with a tap of its own); then player 1's row marks light up.
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return showsLineMark(s, window, table["H0"]); }, "my-turn", &shot));
    const std::string cell = cardShare(shot, window, table["Space0"]) > 0.45 ? "Space24" : "Space0";
    const std::size_t before = playedOnceQuiet(output);  // the computer's tap, if any, is over
    window.tap(table.centreOf(cell));
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return cardShare(s, window, table[cell]) > 0.45; }, "placed", &shot));
    session.save(shot, "four-colour-game");
    // Of a tap's samples most are heard.
    const std::size_t heard = firstSoundAfter(output, before);
    EXPECT_GT(heard, 1000u) << "the card's tap was not played";

    window.tap(table.centreOf("MenuButton"));
    ASSERT_TRUE(session.waitToSee([&](const Image& s) { return showsSecondaryButton(s, window, table["QuitButton"]); }, "in-game-menu", &shot));
    window.tap(table.centreOf("QuitButton"));
    EXPECT_EQ(session.game->waitForExit(20s), std::optional<int>(0)) << "Quit did not end the game cleanly";
}

}  // namespace
}  // namespace test
