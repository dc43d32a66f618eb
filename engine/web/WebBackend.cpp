/*
 * Turns queued page events into input for the app, and the app's scene into drawing calls on the
 * page's canvas. The queue functions only append; pollEvents maps and hands on the events in the
 * order they came. present lays out the scene and lets the draw functions fill a list of
 * operations, which run sends to the canvas only if it differs from the list drawn last or a
 * redraw was asked for. Drawing a focused field also leaves behind its placement and the time of
 * its next caret blink, which present uses afterwards to tell the page about editing and to work
 * out how long the picture stays still.
 */
#include "engine/web/WebBackend.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/App.h"
#include "engine/Button.h"
#include "engine/Input.h"
#include "engine/Picture.h"
#include "engine/TextInput.h"
#include "engine/TextLabel.h"
#include "engine/Toggle.h"

// The page's side, in canvas.js.
extern "C" {
int pellandry_canvas_width();
int pellandry_canvas_height();
std::uint32_t pellandry_now_milliseconds();
void pellandry_canvas_clear();
void pellandry_canvas_fill(float x, float y, float w, float h, float angle, float pivotX, float pivotY, float r, float g,
                           float b, float a);
void pellandry_canvas_picture(const char* name, float x, float y, float w, float h, float angle, float pivotX,
                              float pivotY, float r, float g, float b, float a);
void pellandry_canvas_text(const char* text, int pixels, int bold, int align, float x, float y, float w, float h,
                           float r, float g, float b, float a);
void pellandry_canvas_mark(const char* name, float x, float y, float w, float h, float r, float g, float b, float a);
void pellandry_canvas_clip(float x, float y, float w, float h);
void pellandry_canvas_unclip();
// Reads sixteen floats: red, green, blue and alpha for spades, clubs, diamonds and hearts, in that
// order, as present packs them.
void pellandry_canvas_suit_colours(const float* rgba);
float pellandry_canvas_measure(const char* text, int pixels, int bold);
int pellandry_page_copy(const char* text);
int pellandry_page_open(const char* url);
void pellandry_page_sound(int sound);
void pellandry_page_editing(int editing, const char* text, std::size_t caret, float x, float y, float w, float h);
}

namespace engine::web {
namespace {

// Gives the component only while it is active and enabled. drawNode tests with this first, which
// is why drawPicture, drawToggle and drawLabel may dereference getComponent without a check of
// their own.
template <class T>
const T* live(const Node& node) {
    const T* part = node.getComponent<T>();
    return part != nullptr && part->isActiveAndEnabled() ? part : nullptr;
}

// True when the alpha would round to 0 out of 255: 0.001 gives 0.255 and is skipped, 0.002 gives
// 0.51 and is drawn.
bool invisible(Color c) { return c.a * 255 < 0.5f; }

// The keys a focused field acts on. Space is not among them, so a space typed into a field has to
// come as a text event.
std::optional<EditKey> editKeyOf(PageKey key) {
    switch (key) {
        case PageKey::backspace: return EditKey::backspace;
        case PageKey::deleteForward: return EditKey::deleteForward;
        case PageKey::left: return EditKey::left;
        case PageKey::right: return EditKey::right;
        case PageKey::home: return EditKey::home;
        case PageKey::end: return EditKey::end;
        case PageKey::enter: return EditKey::enter;
        default: return std::nullopt;
    }
}

std::optional<Key> playKeyOf(PageKey key) {
    switch (key) {
        case PageKey::left: return Key::left;
        case PageKey::right: return Key::right;
        case PageKey::up: return Key::up;
        case PageKey::down: return Key::down;
        case PageKey::tab: return Key::tab;
        case PageKey::enter: return Key::enter;
        case PageKey::space: return Key::space;
        case PageKey::backspace: return Key::backspace;
        case PageKey::escape: return Key::escape;
        case PageKey::hint: return Key::hint;
        default: return std::nullopt;
    }
}

// Scales the design area to the largest size that fits whole, and centres it. A canvas of 1000 by
// 800 with a design of 400 by 800 gives min(2.5, 1) = 1, left 300 and top 0. The lower bound keeps
// the scale above zero on a canvas without size, because pollEvents divides by it.
DesignArea fit(int outputWidth, int outputHeight, Vec2 design) {
    DesignArea box;
    box.design = design;
    box.scale = std::max(std::min(outputWidth / design.x, outputHeight / design.y), 1e-3f);
    box.left = (outputWidth - design.x * box.scale) / 2;
    box.top = (outputHeight - design.y * box.scale) / 2;
    return box;
}

}  // namespace

// [Events]

void WebBackend::queuePointer(PointerKind kind, float x, float y) {
    Event e;
    e.kind = Event::Kind::pointer;
    e.pointer = kind;
    e.x = x;
    e.y = y;
    queued.push_back(std::move(e));
}

void WebBackend::queueKey(PageKey key, bool shift) {
    Event e;
    e.kind = Event::Kind::key;
    e.key = key;
    e.shift = shift;
    queued.push_back(std::move(e));
}

void WebBackend::queueText(std::string utf8) {
    Event e;
    e.kind = Event::Kind::text;
    e.text = std::move(utf8);
    queued.push_back(std::move(e));
}

void WebBackend::pollEvents(App& app) {
    // A canvas wider than tall (a phone turned, a desktop's window) lays the design area on its side, as the
    // desktop's window does, so the screens use its width.
    const Vec2 design = app.screenSize();
    // Swaps the sides only when canvas and design disagree: 1200 by 800 with a design of 1080 by
    // 1920 becomes 1920 by 1080. A square canvas counts as not wider. This has to come before
    // designAreaNow, which reads the screen size.
    if ((pellandry_canvas_width() > pellandry_canvas_height()) != (design.x > design.y)) app.setScreenSize({design.y, design.x});
    // A press is mapped by where the design area lies when it is taken, not where the last frame had it.
    area = designAreaNow(app);
    Input& input = app.input();
    for (Event& e : queued) {
        switch (e.kind) {
            case Event::Kind::pointer: {
                // Undoes the fit: with left 300 and scale 0.5, canvas x 400 becomes design x 200.
                // A point on the bars is not held back; it comes out negative or beyond the design
                // size.
                const Vec2 design{(e.x - area.left) / area.scale, (e.y - area.top) / area.scale};
                if (e.pointer == PointerKind::press) input.pressPointer(design);
                else if (e.pointer == PointerKind::move) input.movePointer(design);
                else input.releasePointer(design);
                break;
            }
            case Event::Kind::key:
                // The focus is asked for at each event, not once for the whole queue. With a field
                // focused, a key that has no editing meaning is dropped and does not fall through
                // to the game.
                if (app.focusedTextInput() == nullptr) {
                    if (const auto key = playKeyOf(e.key)) input.pressKey(*key, e.shift);
                } else if (const auto key = editKeyOf(e.key)) {
                    input.pressEditKey(*key);
                }
                break;
            case Event::Kind::text:
                // Text that arrives with no field focused is dropped.
                if (app.focusedTextInput() != nullptr) input.typeText(std::move(e.text));
                break;
        }
    }
    queued.clear();
}

// [Page services]

float WebBackend::measuredWidth(const std::string& line, int pixels, bool bold) {
    return pellandry_canvas_measure(line.c_str(), pixels, bold ? 1 : 0);
}

// The canvas measures at whole pixel sizes, so the width is taken at the nearest one and scaled to
// the size asked for: 12.4 is measured at 12 and multiplied by 12.4 / 12. Sizes that round to 0
// are measured at 1.
float WebBackend::textWidth(const std::string& text, float size, bool bold) const {
    const int pixels = std::max(1, static_cast<int>(std::lround(size)));
    if (text.empty()) return 0;
    return pellandry_canvas_measure(text.c_str(), pixels, bold ? 1 : 0) * size / static_cast<float>(pixels);
}

bool WebBackend::setClipboardText(const std::string& text) { return pellandry_page_copy(text.c_str()) != 0; }

bool WebBackend::openLink(const std::string& url) { return pellandry_page_open(url.c_str()) != 0; }

void WebBackend::playSound(Sound sound) { pellandry_page_sound(static_cast<int>(sound)); }

// [Frame]

DesignArea WebBackend::designAreaNow(const App& app) const {
    return fit(pellandry_canvas_width(), pellandry_canvas_height(), app.screenSize());
}

void WebBackend::present(App& app) {
    area = designAreaNow(app);
    now = pellandry_now_milliseconds();
    caretBlinks = false;
    operations.clear();
    // Nothing shows outside the design area (a falling card half off the screen), as in the window.
    const float areaLeft = std::round(area.left), areaTop = std::round(area.top);
    // The far edges are rounded, not the width and height. With left 10.4 and a width of 100.2 the
    // right edge 110.6 goes to 111, so the clip is 101 wide from 10; rounding the width alone
    // would end it at 110.
    operations.emplace_back(Operation::Kind::clip, areaLeft, areaTop,
                            std::round(area.left + area.design.x * area.scale) - areaLeft,
                            std::round(area.top + area.design.y * area.scale) - areaTop);
    const TextInput* focused = app.focusedTextInput();
    // Once the focus is elsewhere the remembered field is forgotten, so that coming back to it
    // with the same text and caret starts the blink afresh.
    if (focused != caretField) caretField = nullptr;
    for (const PlacedNode& placed : layOutScene(app, area)) drawNode(app, *placed.node, placed.at);
    operations.emplace_back(Operation::Kind::unclip, 0, 0, 0, 0);
    // Must follow the drawing loop, where drawTextInput records the focused field's placement.
    reportEditing(focused);

    // The flag covers what the operations do not hold, such as new suit colours or a resized
    // canvas: the list may be equal while the canvas still needs drawing.
    const bool same = !changed && operations == drawn;
    if (!same) {
        const float ink[16] = {suitInk.spades.r,   suitInk.spades.g,   suitInk.spades.b,   suitInk.spades.a,
                               suitInk.clubs.r,    suitInk.clubs.g,    suitInk.clubs.b,    suitInk.clubs.a,
                               suitInk.diamonds.r, suitInk.diamonds.g, suitInk.diamonds.b, suitInk.diamonds.a,
                               suitInk.hearts.r,   suitInk.hearts.g,   suitInk.hearts.b,   suitInk.hearts.a};
        pellandry_canvas_suit_colours(ink);
        // run reads the drawn list, so the swap comes first. The old list stays in operations
        // until the next frame clears it.
        drawn.swap(operations);
        changed = false;
        run();
    }
    // How long the page may rest: not at all after a frame that drew, else until the caret's next
    // blink, else without limit. With the next blink at 5530 and now at 5200 that is 0.33 seconds.
    if (!same) still = 0;
    else if (caretBlinks) still = nextCaretBlink > now ? (nextCaretBlink - now) / 1000.0 : 0.0;
    else still = std::numeric_limits<double>::infinity();
}

// Tells the page only about changes. Without focus the state is a default Editing, so leaving a
// field is reported once and later frames compare equal.
void WebBackend::reportEditing(const TextInput* focused) {
    Editing seen;
    seen.on = focused != nullptr && focused->isFocused();
    if (seen.on) {
        seen.text = focused->text();
        seen.caret = focused->caret();
        seen.at = focusedAt;
    }
    if (seen == editing) return;
    editing = std::move(seen);
    const Placement& at = editing.at;
    pellandry_page_editing(editing.on ? 1 : 0, editing.text.c_str(), editing.caret, at.left(), at.top(), at.width,
                           at.height);
}

// The canvas starts black each frame, the bars beside the design area included.
void WebBackend::run() const {
    pellandry_canvas_clear();
    for (const Operation& op : drawn) {
        const Color& c = op.colour;
        switch (op.kind) {
            case Operation::Kind::fill:
                pellandry_canvas_fill(op.x, op.y, op.w, op.h, op.angle, op.pivotX, op.pivotY, c.r, c.g, c.b, c.a);
                break;
            case Operation::Kind::picture:
                pellandry_canvas_picture(op.name.c_str(), op.x, op.y, op.w, op.h, op.angle, op.pivotX, op.pivotY, c.r,
                                         c.g, c.b, c.a);
                break;
            case Operation::Kind::text:
                pellandry_canvas_text(op.name.c_str(), op.pixels, op.bold ? 1 : 0, op.align, op.x, op.y, op.w, op.h, c.r,
                                      c.g, c.b, c.a);
                break;
            case Operation::Kind::mark:
                pellandry_canvas_mark(op.name.c_str(), op.x, op.y, op.w, op.h, c.r, c.g, c.b, c.a);
                break;
            case Operation::Kind::clip: pellandry_canvas_clip(op.x, op.y, op.w, op.h); break;
            case Operation::Kind::unclip: pellandry_canvas_unclip(); break;
        }
    }
}

// The order is the painting order: the picture lies under the toggle's mark and the text. A text
// input takes the place of the label, since it uses the node's TextLabel as its style and would
// otherwise have that text drawn as well.
void WebBackend::drawNode(App& app, const Node& node, const Placement& at) {
    if (live<Picture>(node)) drawPicture(app, node, at);
    if (live<Toggle>(node)) drawToggle(node, at);
    if (const TextInput* field = live<TextInput>(node)) drawTextInput(*field, node, at);
    else if (live<TextLabel>(node)) drawLabel(node, at);
}

void WebBackend::fill(const Placement& at, float x, float y, float w, float h, Color colour) {
    if (invisible(colour)) return;
    operations.emplace_back(Operation::Kind::fill, x, y, w, h, colour, at.angle, at.centreX, at.centreY);
}

void WebBackend::drawPicture(App& app, const Node& node, const Placement& at) {
    const Picture& picture = *node.getComponent<Picture>();
    Color tint = picture.tint;
    // Disabled goes before pressed: a disabled control is greyed even while its button counts as
    // pressed.
    if (ink::disabledControl(node)) tint = ink::greyed(tint);
    else if (const Button* button = live<Button>(node); button != nullptr && button->isPressed()) tint = ink::darker(tint);
    if (invisible(tint) || at.width < 0.5f || at.height < 0.5f) return;
    const PictureId shown = picture.shownPicture();
    if (shown) {
        Operation op(Operation::Kind::picture, at.left(), at.top(), at.width, at.height, tint, at.angle, at.centreX,
                     at.centreY);
        // The name is part of the comparison between frames, so a changed picture at the same
        // place causes a redraw.
        op.name = app.pictures().name(shown);
        operations.push_back(std::move(op));
    } else if (picture.fillWhenEmpty) {
        fill(at, at.left(), at.top(), at.width, at.height, tint);
    }
}

void WebBackend::drawToggle(const Node& node, const Placement& at) {
    const Toggle& toggle = *node.getComponent<Toggle>();
    if (at.height < 1) return;
    const Picture* background = live<Picture>(node);
    // Dark ink needs a background that is both bright and opaque enough; with no live picture the
    // mark is light.
    Color colour = background != nullptr && ink::luminance(background->tint) > 0.6f && background->tint.a > 0.3f ? ink::dark
                                                                                                              : ink::light;
    if (!toggle.interactable) colour = ink::greyed(colour);
    // Half the height, but at most 40% of the width: a toggle 40 high gets a mark of 20 when 200
    // wide, and of 12 when 30 wide.
    const float side = std::min(at.height * 0.5f, std::max(at.width * 0.4f, 1.0f));
    const float left = at.left() + at.height * 0.14f;
    Operation op(Operation::Kind::mark, left, at.centreY - side / 2, side, side, colour);
    // Toggles in a group show a ring and single ones a box, so the names are ring, ring-on, box
    // and box-on.
    op.name = std::string(toggle.group != nullptr ? "ring" : "box") + (toggle.isOn() ? "-on" : "");
    operations.push_back(std::move(op));
}

void WebBackend::drawLabel(const Node& node, const Placement& at) {
    const TextLabel& label = *node.getComponent<TextLabel>();
    if (label.text.empty()) return;
    Color colour = label.color;
    // The parent is asked too, so that a label placed as a child of a disabled control greys with
    // it.
    if (ink::disabledControl(node) || (node.parent() != nullptr && ink::disabledControl(*node.parent())))
        colour = ink::greyed(colour);
    if (invisible(colour)) return;
    int pixels = static_cast<int>(std::lround(label.fontSize * at.unit));
    if (pixels < 2) return;
    Operation op(Operation::Kind::text, at.left(), at.top(), at.width, at.height, colour);
    op.name = label.text;
    // Without a smallest size, or in a box narrower than one pixel, the label keeps its full text
    // and size. Fitting may shrink the text, hence the second test for under 2 pixels.
    if (label.fitSmallest > 0 && at.width >= 1) {
        // One line, smaller and then shortened, as the window draws it: the fitted line no longer wraps.
        FittedLine fitted = fittedLines.fit(label.text, pixels, static_cast<int>(std::lround(label.fitSmallest * at.unit)),
                                            label.fitKeptEnd, label.bold, static_cast<int>(at.width));
        pixels = static_cast<int>(fitted.size);
        if (pixels < 2) return;
        op.name = std::move(fitted.text);
    }
    op.pixels = pixels;
    op.bold = label.bold;
    op.align = static_cast<int>(label.align);
    operations.push_back(std::move(op));
}

void WebBackend::drawTextInput(const TextInput& field, const Node& node, const Placement& at) {
    const float x = at.left(), y = at.top(), w = at.width, h = at.height;
    if (w < 2 || h < 2) return;
    const Picture* background = live<Picture>(node);
    // With no live picture behind it the field draws its own box: a grey rectangle with a
    // near-white one inset by 2 pixels on each side, which leaves a border.
    if (background == nullptr) {
        fill({}, x, y, w, h, {0.55f, 0.57f, 0.62f, 1});
        fill({}, x + 2, y + 2, w - 4, h - 4, {0.98f, 0.98f, 0.97f, 1});
    }
    // Read without the active check, so a switched-off label still gives the field its colour,
    // size and weight.
    const TextLabel* style = node.getComponent<TextLabel>();
    Color colour = style != nullptr ? style->color
                                    : (background != nullptr && ink::luminance(background->tint) < 0.5f ? ink::light : ink::dark);
    if (!field.interactable) colour = ink::greyed(colour);
    const int pixels = static_cast<int>(std::lround(style != nullptr ? style->fontSize * at.unit : h * 0.5f));
    const bool bold = style != nullptr && style->bold;
    if (pixels < 2) return;

    const std::string& typed = field.text();
    const std::string& shown = typed.empty() ? field.placeholder : typed;
    const float pad = std::max(h * 0.18f, 4.0f);
    const std::u32string characters = decodeUtf8(typed);
    // The caret counts characters, not UTF-8 bytes, so the text is decoded before it is cut. The
    // bound keeps a caret beyond the end of the text at its end.
    const std::size_t caret = std::min(field.caret(), characters.size());
    const float caretX = pellandry_canvas_measure(encodeUtf8(characters.substr(0, caret)).c_str(), pixels, bold);
    const bool focused = field.isFocused();
    if (focused) focusedAt = at;
    // Shifts the text left just enough to keep the caret in view. In a field 200 wide with a pad
    // of 7.2 the inner width is 185.6, so a caret at 250 scrolls by 66.4; the extra 2 leaves room
    // for a thin caret. Unfocused fields show their beginning.
    const float scroll = focused ? std::max(0.0f, caretX - (w - 2 * pad) + 2) : 0.0f;

    operations.emplace_back(Operation::Kind::clip, x + pad, y, w - 2 * pad, h);
    if (!shown.empty()) {
        Color ink = colour;
        if (typed.empty()) ink.a *= 0.45f;
        Operation op(Operation::Kind::text, x + pad - scroll, y, 0, h, ink);
        op.name = shown;
        op.pixels = pixels;
        op.bold = bold;
        op.align = static_cast<int>(TextAlign::left);
        operations.push_back(std::move(op));
    }
    if (focused) {
        // Any change of field, text or caret position restarts the blink at phase 0, where the
        // caret is visible.
        if (caretField != &field || caretText != typed || caretIndex != caret) {
            caretField = &field;
            caretText = typed;
            caretIndex = caret;
            caretSince = now;
        }
        // Whole intervals since the restart; even ones show the caret. If the interval were 500,
        // then 1200 ms after the restart the phase would be 2, the caret visible and the next
        // change due at 1500.
        const std::uint32_t phase = (now - caretSince) / ink::caretBlinkMilliseconds;
        nextCaretBlink = caretSince + (phase + 1) * ink::caretBlinkMilliseconds;
        caretBlinks = true;
        if (phase % 2 == 0) {
            const float caretHeight = pixels * 1.15f;
            fill({}, std::round(x + pad - scroll + caretX), at.centreY - caretHeight / 2, std::max(2.0f, pixels * 0.08f),
                 caretHeight, colour);
        }
    }
    // Closes the field's own clip, inside the one present opened. The early returns all come
    // before that clip is added, so the two stay paired.
    operations.emplace_back(Operation::Kind::unclip, 0, 0, 0, 0);
}

}  // namespace engine::web
