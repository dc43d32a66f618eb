#pragma once
// WebBackend: a device in a browser page, on a 2D canvas. The page's script (canvas.js) queues the canvas's
// pointer, touch and key events for pollEvents and draws what present hands it: fills, the game's pictures
// painted on the canvas, and texts in the browser's fonts. The frame loop is the page's, on its animation
// frames (see WebFrameLoop.h); while the picture is still it rests until an event or a task is due.
//
// One page holds one device; the script knows it by the address it was started with.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Backend.h"
#include "engine/SceneLayout.h"
#include "engine/TextFit.h"

namespace engine {
class Node;
class TextInput;
}  // namespace engine

namespace engine::web {

// The page's key codes (canvas.js names them from KeyboardEvent.key).
enum class PageKey : int { backspace = 1, deleteForward, left, right, up, down, home, end, enter, space, escape, tab, hint };

class WebBackend final : public Backend {
public:
    void pollEvents(App& app) override;
    void present(App& app) override;
    bool closeRequested() const override { return false; }
    void setScreenSleepAllowed(bool) override {}
    bool setClipboardText(const std::string& text) override;
    bool openLink(const std::string& url) override;
    void playSound(Sound sound) override;
    void setSuitColours(const SuitColours& colours) override { suitInk = colours; changed = true; }
    // A page cannot block its thread: the frame loop comes back when the time is up.
    void sleepRealSeconds(double) override {}
    double secondsStill() const override { return still; }
    void waitForEvents(double) override {}
    // Measured in the browser's own fonts, which draw the text.
    float textWidth(const std::string& text, float size, bool bold) const override;

    // [From the page] positions in the canvas's pixels.
    enum class PointerKind : int { press = 0, move = 1, release = 2 };
    void queuePointer(PointerKind kind, float x, float y);
    void queueKey(PageKey key, bool shift);
    void queueText(std::string utf8);
    // The canvas changed size (a turned phone, a resized window): the next frame draws whole.
    void redrawNextFrame() { changed = true; }
    // Where the design area lies on the canvas as it is now, which may have changed size since the last
    // frame (and has no last frame before the first).
    DesignArea designAreaNow(const App& app) const;

private:
    struct Event {
        enum class Kind { pointer, key, text } kind = Kind::pointer;
        PointerKind pointer = PointerKind::press;
        float x = 0;
        float y = 0;
        PageKey key = PageKey::enter;
        bool shift = false;
        std::string text;
    };
    // One drawing call of a frame, kept so that a frame that would draw what the canvas shows is skipped.
    struct Operation {
        enum class Kind { fill, picture, text, mark, clip, unclip } kind;
        Operation(Kind k, float left, float top, float width, float height, Color c = {}, float turn = 0, float aroundX = 0,
                  float aroundY = 0)
            : kind(k), x(left), y(top), w(width), h(height), angle(turn), pivotX(aroundX), pivotY(aroundY), colour(c) {}
        float x = 0, y = 0, w = 0, h = 0;
        float angle = 0, pivotX = 0, pivotY = 0;
        Color colour{};
        std::string name;  // the picture's, or the text
        int pixels = 0;
        bool bold = false;
        int align = 0;
        friend bool operator==(const Operation&, const Operation&) = default;
    };

    void drawNode(App& app, const Node& node, const Placement& at);
    void drawPicture(App& app, const Node& node, const Placement& at);
    void drawToggle(const Node& node, const Placement& at);
    void drawLabel(const Node& node, const Placement& at);
    void drawTextInput(const TextInput& field, const Node& node, const Placement& at);
    void fill(const Placement& at, float x, float y, float w, float h, Color colour);
    void run() const;
    void reportEditing(const TextInput* focused);

    std::vector<Event> queued;
    std::vector<Operation> operations;
    std::vector<Operation> drawn;
    DesignArea area;
    SuitColours suitInk;
    bool changed = true;
    double still = 0;
    std::uint32_t now = 0;
    // The caret shows at once after each edit and then blinks.
    // Names and the lines that hold them fitted as the window fits them, measured in the browser's fonts.
    FittedLines fittedLines{[](const std::string& line, int pixels, bool bold) { return measuredWidth(line, pixels, bold); }};
    static float measuredWidth(const std::string& line, int pixels, bool bold);
    const TextInput* caretField = nullptr;
    std::string caretText;
    std::size_t caretIndex = 0;
    std::uint32_t caretSince = 0;
    bool caretBlinks = false;
    std::uint32_t nextCaretBlink = 0;
    // The focused field as the page last heard of it (the page keeps the phone's keyboard on it).
    struct Editing {
        bool on = false;
        std::string text;
        std::size_t caret = 0;
        Placement at;
        bool operator==(const Editing& other) const {
            return on == other.on && text == other.text && caret == other.caret && at.centreX == other.at.centreX &&
                   at.centreY == other.at.centreY && at.width == other.at.width && at.height == other.at.height;
        }
    };
    Editing editing;
    Placement focusedAt;
};

}  // namespace engine::web
