#pragma once
// HeadlessBackend: a device without a window. Nothing is drawn, no event comes from outside (tests and
// tools inject input themselves), no sound is heard, and a pause of the frame thread costs no real time.

#include <cstddef>
#include <string>
#include <vector>

#include "engine/Backend.h"

namespace engine {

class HeadlessBackend final : public Backend {
public:
    void pollEvents(App&) override {}
    void present(App&) override {}
    bool closeRequested() const override { return false; }
    void setScreenSleepAllowed(bool) override {}
    void sleepRealSeconds(double) override {}
    // Kept, so that tests read what a player would paste.
    bool setClipboardText(const std::string& text) override {
        clipboard = text;
        return true;
    }
    const std::string& clipboardText() const { return clipboard; }
    // Kept, so that tests read which links a player would have opened.
    bool openLink(const std::string& url) override {
        links.push_back(url);
        return true;
    }
    const std::vector<std::string>& openedLinks() const { return links; }
    // Nothing is heard; the latest sounds are kept, so that tests read which ones a player would have
    // heard (only the latest: a tool may play thousands of matches on one device).
    void playSound(Sound sound) override {
        if (sounds.size() >= keptSounds) sounds.erase(sounds.begin(), sounds.begin() + static_cast<std::ptrdiff_t>(keptSounds / 2));
        sounds.push_back(sound);
    }
    const std::vector<Sound>& playedSounds() const { return sounds; }
    // Stands for a machine with an audio device unless a test says otherwise.
    bool soundAvailable() const override { return audioDevice; }
    void setSoundAvailable(bool available) { audioDevice = available; }
    void clearPlayedSounds() { sounds.clear(); }
    // Kept, so that tests read the ink the faces would be painted in.
    void setSuitColours(const SuitColours& colours) override { suitInk = colours; }
    const SuitColours& suitColours() const { return suitInk; }

private:
    static constexpr std::size_t keptSounds = 4096;
    std::vector<Sound> sounds;
    bool audioDevice = true;
    SuitColours suitInk;
    std::string clipboard;
    std::vector<std::string> links;
};

}  // namespace engine
