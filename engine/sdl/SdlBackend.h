#pragma once
// SdlBackend: a device's real window (SDL2, text through SDL2_ttf).
//
// The window letterboxes the device's design area (1080 x 1920, portrait) at any size and pixel density:
// the area is scaled to fit the window's drawable pixels and centred, with black bars beside or above it.
// A window wider than tall turns the area on its side (1920 x 1080) at the start of the frame in which it
// becomes so, and back when it is tall again; the screens lay themselves out again for it.
// The mouse's left button and the first finger on a touch screen are the one pointer; mouse events that
// the system makes up from touches are ignored, so a tap is never counted twice. Keys and typed text go to
// the focused text field; while no field has the keyboard, the keys of keyboard play (arrows, Enter, Space,
// Backspace, Escape, Tab with or without Shift) go to the screen instead.
//
// Each frame draws the loaded screen's active nodes far to near (larger depth first; equal depths in tree
// order). How the elements look:
//   - Picture: its shown picture over the node's layout rectangle, tinted (colour components clamped to
//     0..1); a solid rectangle of the tint when it has no picture and fills when empty. Card faces, the
//     card back and the line highlights are painted from code when the window opens, so no image file
//     is read; the cards are painted again whenever they settle at another size on screen (a resize, a
//     scaled board), so that they are copied one texel to a pixel.
//   - TextLabel: DejaVu Sans (or Sans Bold), centred vertically in its rectangle, wrapped to its width
//     when the text does not fit on one line. Sizes follow the node's world scale.
//   - Button: its node's picture darker while pressed, grey when not interactable (its caption too).
//   - Toggle: a round mark (in a group) or a check box at the left of its rectangle, filled when on.
//   - TextInput: its text, or the placeholder in grey when empty, left-aligned inside the rectangle, and a
//     blinking caret while it has the keyboard. A TextLabel on the same node gives the text its size,
//     colour and weight (and is then not drawn on its own).
//
// Sounds are made in code when the window opens and play on the system's default audio device; with no
// audio device the game is silent, and the device's log says why in one line.
//
// A frame that would draw exactly what the window shows (the same pictures, texts, places and colours at
// the same window size) is not drawn at all; the window is drawn again when it was uncovered, resized or
// shown again. With the software renderer, whose frames stay in the window's own pixels, a frame that
// differs is drawn and sent to the display only where it differs (the places of the cards that fall
// behind the menu, say). How long the window stays still tells the frame loop how long it may wait for events.
//
// SDL's types stay inside engine/sdl/: this header names none of them.

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/Backend.h"

namespace engine::sdl {

struct WindowOptions {
    std::string title = "Pellandry";
    int width = 0;               // = 0 // with height 0: a portrait window fitted to the display
    int height = 0;
    bool fullscreen = false;     // the whole display (the design area letterboxed inside it)
    // = false // false: accelerated when the machine has a graphics card whose OpenGL is not drawn on the
    // processor (no /dev/dri device, or Mesa's llvmpipe, softpipe or swrast: then the software renderer,
    // several times quicker than such an OpenGL, and the log says why)
    bool softwareRenderer = false;
    bool framePacing = true;     // = true // no more than 60 frames a second (120 with vsync), so the loop does not spin
};

// No window can be opened: no display, or the display refuses the window. The message says why in a
// few words, fit to follow "pellandry: ".
class DisplayUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SdlBackend final : public Backend {
public:
    // Opens the window, finds the fonts and paints the card art. Throws DisplayUnavailable when there is
    // no display, std::runtime_error for anything else that stops the window (a missing font).
    static std::unique_ptr<SdlBackend> open(const WindowOptions& options);
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    void pollEvents(App& app) override;
    void present(App& app) override;
    bool closeRequested() const override;
    void setScreenSleepAllowed(bool allowed) override;
    bool setClipboardText(const std::string& text) override;
    bool openLink(const std::string& url) override;
    void playSound(Sound sound) override;
    bool soundAvailable() const override;
    void setSuitColours(const SuitColours& colours) override;
    float textWidth(const std::string& text, float size, bool bold) const override;
    void sleepRealSeconds(double seconds) override;
    double secondsStill() const override;
    void waitForEvents(double seconds) override;

    // "software 540x960" and the like: the renderer's name and the drawable size in pixels.
    std::string describe() const;
    void setFramePacing(bool on);
    // The next frame is drawn even if it is the same as the one on screen (to time the drawing).
    void redrawNextFrame();

    struct State;

private:
    explicit SdlBackend(std::unique_ptr<State> state);
    std::unique_ptr<State> state;
};

}  // namespace engine::sdl
