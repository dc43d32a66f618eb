#pragma once
// HeadlessBackend: a device without a window. Nothing is drawn, no event comes from outside (tests and
// tools inject input themselves), and a pause of the frame thread costs no real time.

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

private:
    std::string clipboard;
    std::vector<std::string> links;
};

}  // namespace engine
