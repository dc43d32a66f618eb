#pragma once
// Backend: what a device's window (or the lack of one) does for the frame loop.
//
// The headless backend does nothing at all, so every rule of the game runs the same way in tests and
// tools; a windowed backend reads the window's events into Input, draws the scene, and tells the loop
// when the window closes.

#include <string>

#include "engine/Sound.h"
#include "engine/SuitColours.h"
#include "engine/TextFit.h"

namespace engine {

class App;

class Backend {
public:
    virtual ~Backend() = default;
    // Start of a frame: move the window's events into app.input().
    virtual void pollEvents(App& app) = 0;
    // End of a frame: draw the scene.
    virtual void present(App& app) = 0;
    // The window was closed.
    virtual bool closeRequested() const = 0;
    virtual void setScreenSleepAllowed(bool allowed) = 0;
    // Puts a text on the system's clipboard, where the player pastes it into another program; false when
    // the system refused.
    virtual bool setClipboardText(const std::string& text) = 0;
    // Hands a web address (already checked to be http or https) to the desktop's opener, as one argument
    // and never through a shell; false when no opener could be started.
    virtual bool openLink(const std::string& url) = 0;
    // Starts a sound and returns at once; a device without sound plays nothing.
    virtual void playSound(Sound sound) = 0;
    // Whether a sound played is heard at all: false for a window without an audio device.
    virtual bool soundAvailable() const { return true; }
    // The ink of each suit on the card faces; the faces already on screen change with it.
    virtual void setSuitColours(const SuitColours& colours) = 0;
    // Blocks the frame thread for real seconds (a headless device only advances its clock).
    virtual void sleepRealSeconds(double seconds) = 0;
    // For how many real seconds what the window shows stays as the last frame left it, unless the scene
    // changes: 0 while it is changing, until the next blink of a caret, infinity for a still picture.
    // Without a window nothing is shown and the loop never rests.
    virtual double secondsStill() const { return 0; }
    // The width of a line of text drawn at `size` (in the units of `size`); without fonts, the engine's
    // estimate, the same on every machine.
    virtual float textWidth(const std::string& text, float size, bool bold) const {
        return approximateTextWidth(text, size, bold);
    }
    // Waits up to `seconds` for the window's next event, returning at once when one is waiting.
    virtual void waitForEvents(double seconds) { sleepRealSeconds(seconds); }
};

}  // namespace engine
